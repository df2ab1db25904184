/*
 * Turns the command line into a ParseResult for the caller to act on. Each option is bound by
 * reference to a field of the result's AppOptions, so parsing writes the values straight into it
 * and an option that is not given keeps its default. The checks see the raw text before it is
 * converted, which is why the two validators here work on strings. CLI11 reports help, version and
 * errors as exceptions, and parseCommandLine turns each into printed text and an exit code.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace bf {

namespace {

// CLI11's range checks compare, and every comparison with NaN is false, so
// "nan" would pass them: every number on the command line must be finite.
const CLI::Validator kFinite(
    [](std::string& text) -> std::string {
        // Text that does not start with a number passes here and is left to the option's own
        // conversion. Infinity is refused as well as NaN, also when it comes from overflow:
        // "1e999" becomes infinite in strtod.
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && !std::isfinite(v)) return "not a finite number: " + text;
        return {};
    },
    "FINITE");

// A seed is any 64-bit whole number from 0 up; "-1" must not wrap around.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
        // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good seed.
        errno = 0;
        char* end = nullptr;
        std::strtoull(text.c_str(), &end, 0);
        // strtoull accepts a minus sign and negates the result, so the sign is looked for in the
        // text. The test of *end refuses trailing characters, as in "12x".
        if (text.empty() || text.find('-') != std::string::npos || *end != '\0' || errno == ERANGE)
            return "not a whole number from 0 to 18446744073709551615: " + text;
        return {};
    },
    "SEED");

}  // namespace

ParseResult parseCommandLine(int argc, char** argv) {
    ParseResult r;
    AppOptions& o = r.options;
    CLI::App app{"Bannerfall: a real-time battle game"};
    app.set_version_flag("--version", std::string("bannerfall ") + BF_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window, audio device or GL");
    app.add_option("--scene", o.scene, "Start in the scene with this build index")
        ->check(kFinite)
        ->check(CLI::NonNegativeNumber);
    auto* secs = app.add_option("--seconds", o.seconds, "Stop after this many seconds of real time")
                     ->check(kFinite)
                     ->check(CLI::PositiveNumber);
    app.add_option("--frames", o.frames, "Stop after this many frames")
        ->check(kFinite)
        ->check(CLI::PositiveNumber)
        ->excludes(secs);
    app.add_option("--fixed-dt", o.fixedDt, "Fixed frame time in seconds (headless default 1/60)")
        ->check(kFinite)
        ->check(CLI::Range(1e-4, 1.0));
    app.add_option("--seed", o.seed, "Seed of the random generator")->check(kSeed);
    app.add_option("--input", o.input, "Scripted input (JSON)")->check(CLI::ExistingFile);
    app.add_option("--prefs", o.prefs, "Preferences file (default: the user's data directory)");
    app.add_option("--screenshot", o.screenshot, "Write the last frame as a PNG");
    app.add_flag("--touch", o.touch, "Touch controls");
    app.add_flag("--no-ads", o.noAds, "Every advertisement fails to load");
    app.add_option("--log", o.log, "Also write the log to this file");
    app.add_option("--report", o.report, "Write a JSON report of the run to this file");
    app.add_option("--assets", o.assets, "Load scenes, templates and resources from this folder")
        ->check(CLI::ExistingDirectory);
    app.add_option("--width", o.width, "Window width")->check(kFinite)->check(CLI::Range(320, 7680));
    app.add_option("--height", o.height, "Window height")->check(kFinite)->check(CLI::Range(240, 4320));
    // The order of the handlers matters: CLI11's help and version exceptions derive from
    // ParseError, so the general handler placed first would report them as errors with code 2.
    // Both return the result as it started, with run false and exit code 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return r;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return r;
    } catch (const CLI::ParseError& e) {
        std::cerr << "bannerfall: " << e.what() << " (see --help)\n";
        r.exitCode = 2;
        return r;
    }
    r.run = true;
    return r;
}

}  // namespace bf
