/*
 * Runs the program from the command line to the exit code. runApp opens the log and the input
 * script, builds the engine, chooses a backend and loads the first scene, then loops until the
 * engine asks to quit or a limit is reached. The screenshot and the report are written after the
 * loop, from the engine's final state. Exit code 2 means that the options or the files and scenes
 * they name cannot be used, and 1 that loading the scene or writing an output failed.
 */
#include "app/run.h"

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/options.h"
#include "app/report.h"
#include "app/script.h"
#include "platform/engine/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_list.h"
#include "platform/engine/url_opener.h"
#include "shared/game.h"
#if BF_HAVE_WINDOW
#include "platform/sdl/window_backend.h"
#endif

namespace bf {

namespace {

// Headless runs without --seconds or --frames stop after this much time.
constexpr double kDefaultHeadlessSeconds = 10.0;
// A windowed frame longer than this (a stall, a breakpoint) counts as this.
constexpr double kMaxFrameTime = 0.1;

// A scene asked for on the command line is returned unchecked, so the caller must test that the
// index exists before loading it.
int startScene(const AppOptions& o, const SceneList& scenes) {
    if (o.scene) return *o.scene;
    if (scenes.has(SceneList::kMainMenu)) return SceneList::kMainMenu;
    return scenes.lowest();
}

}  // namespace

int runApp(int argc, char** argv) {
    ParseResult parsed = parseCommandLine(argc, argv);
    if (!parsed.run) return parsed.exitCode;
    const AppOptions& o = parsed.options;

    // Opened before the script is read and the engine is built, so that messages from both can
    // reach the file.
    if (!o.log.empty() && !log::openFile(o.log)) {
        std::cerr << "bannerfall: cannot write the log file " << o.log << "\n";
        return 2;
    }
    InputScript script;
    if (!o.input.empty()) {
        std::string error;
        if (!script.load(o.input, error)) {
            std::cerr << "bannerfall: " << error << "\n";
            return 2;
        }
    }

    EngineConfig config;
    if (!o.assets.empty()) config.assetsDir = o.assets;
    config.prefsPath = o.prefs;
    config.seed = o.seed;
    config.adsEnabled = !o.noAds;
    config.touch = o.touch;
    config.screenWidth = o.width;
    config.screenHeight = o.height;
    installGame();
    Engine engine(config);

    if (!o.headless) {
#if BF_HAVE_WINDOW
        WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        // Fixed-time runs are for recordings and tests: no waiting for the display.
        w.vsync = !o.fixedDt;
        // If no window can be made, the engine keeps the backend it already has.
        if (auto b = makeWindowBackend(w)) engine.setBackend(std::move(b));
        else log::error("no window could be opened; running headless");
#else
        log::error("this build has no window; running headless");
#endif
    }
    // Asks the backend, not the options: after a failed window the run must follow the headless
    // rules below for time limit and frame time.
    const bool windowed = engine.backend().windowed();
    // Headless runs (tests, the simulator) never start a browser or a mail program.
    if (!windowed)
        setUrlLauncher([](const std::vector<std::string>& argv) {
            log::info("headless run: not opening {}", argv.back());
            // Reports success, so the caller sees the same result as when the address had been
            // opened.
            return true;
        });

    int index = startScene(o, engine.scenes());
    if (engine.scenes().all().empty()) {
        std::cerr << "bannerfall: no scenes are listed in " << config.assetsDir << "/scenes/scenes.json\n";
        return 2;
    }
    if (!engine.scenes().has(index)) {
        std::cerr << "bannerfall: no scene with build index " << index << "\n";
        return 2;
    }
    if (!engine.loadSceneNow(index)) {
        std::cerr << "bannerfall: scene " << index << " could not be loaded (see the log)\n";
        return 1;
    }

    std::optional<double> limitSeconds = o.seconds;
    // The default limit applies when neither limit was given; with --frames alone, time does not
    // end the run.
    if (!windowed && !o.seconds && !o.frames) limitSeconds = kDefaultHeadlessSeconds;
    // Zero stands for measured time, which is used just in a window without --fixed-dt.
    const double fixedDt = o.fixedDt.value_or(windowed ? 0.0 : 1.0 / 60.0);

    long frames = 0;
    double elapsed = 0;
    StateTrace trace;
    auto last = std::chrono::steady_clock::now();
    while (!engine.quitRequested()) {
        if (o.frames && frames >= *o.frames) break;
        // The small margin absorbs rounding that could leave `elapsed` just under the limit and
        // cost one more frame. Ten seconds at 1/60 end after 600 frames.
        if (limitSeconds && elapsed >= *limitSeconds - 1e-9) break;
        double dt = fixedDt;
        if (dt <= 0) {
            auto now = std::chrono::steady_clock::now();
            // After a stall of 2 seconds both the game and `elapsed` advance by 0.1.
            dt = std::min(kMaxFrameTime, std::chrono::duration<double>(now - last).count());
            last = now;
            // The clock was started just before the loop, so the first measurement would be close
            // to zero.
            if (frames == 0) dt = 1.0 / 60.0;
        }
        // The order matters: the input frame is opened, then device events and scripted ones are
        // put in, and the engine steps with both in place.
        engine.input().beginFrame();
        engine.backend().pollEvents(engine);
        // `frames` still counts finished frames here, so a script event for frame 0 runs before
        // the first step. The trace below gets the count after the increment and starts at 1.
        script.apply(engine, frames, elapsed);
        engine.frame(dt);
        engine.backend().present(engine);
        ++frames;
        if (!o.report.empty()) trace.afterFrame(engine, frames);
        // Fixed-time runs count whole frames, so long runs do not drift.
        elapsed = fixedDt > 0 ? static_cast<double>(frames) * fixedDt : elapsed + dt;
    }

    int code = 0;
    // A failed screenshot sets the exit code but does not return, so the report is still written.
    if (!o.screenshot.empty() && !engine.backend().screenshot(o.screenshot)) {
        std::cerr << "bannerfall: no screenshot written to " << o.screenshot
                  << (windowed ? "" : " (screenshots need the window; run without --headless)") << "\n";
        code = 1;
    }
    if (!o.report.empty()) {
        std::ofstream out(o.report);
        out << reportText(runReport(engine, frames, elapsed, &trace)) << "\n";
        // A file that could not be opened leaves the stream in a failed state too, so this one
        // test covers opening as well.
        if (!out) {
            std::cerr << "bannerfall: cannot write the report " << o.report << "\n";
            code = 1;
        }
    }
    if (!windowed)
        std::cout << "bannerfall: scene " << engine.currentSceneIndex() << ", " << frames << " frames, "
                  << elapsed << " s\n";
    return code;
}

}  // namespace bf
