#pragma once
// The command line of the bannerfall binary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bf {

struct AppOptions {
    bool headless = false;
    std::optional<int> scene;       // build index; default: the main menu, else the lowest index
    std::optional<double> seconds;  // stop after this much real (unscaled) time
    std::optional<int> frames;      // stop after this many frames
    std::optional<double> fixedDt;  // frame time; headless default 1/60
    uint64_t seed = 1;
    std::string input;              // scripted input file
    std::string prefs;              // preferences file
    std::string screenshot;         // PNG of the last frame
    bool touch = false;
    bool noAds = false;
    std::string log;                // log file
    std::string report;             // run report (JSON)
    std::string assets;             // assets folder; empty: the installed one
    int width = 1280, height = 720;
};

struct ParseResult {
    bool run = false;     // false: exit with `exitCode` (help, version, error)
    int exitCode = 0;
    AppOptions options;
};

// Prints help, version or one line of error itself.
ParseResult parseCommandLine(int argc, char** argv);

}  // namespace bf
