#include "app/run.h"

#include <chrono>
#include <fstream>
#include <iostream>

#include "app/options.h"
#include "app/replay_viewer.h"
#include "app/report.h"
#include "app/script.h"
#include "platform/engine/backend.h"
#include "platform/engine/child_process.h"
#include "platform/engine/engine.h"
#include "platform/engine/fixed_step.h"
#include "platform/engine/input.h"
#include "platform/engine/job_pool.h"
#include "platform/engine/log.h"
#include "platform/engine/replays.h"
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
// The simulation's step in the window.
constexpr double kStep = 1.0 / 60.0;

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

    if (!o.log.empty() && !log::openFile(o.log)) {
        std::cerr << "bannerfall: cannot write the log file " << o.log << "\n";
        return 2;
    }
    std::optional<Replay> replay;
    if (!o.replay.empty()) {
        std::string error;
        replay = loadReplay(o.replay, error, BF_VERSION);
        if (!replay) {
            std::cerr << "bannerfall: replay refused: " << error << "\n";
            return 2;
        }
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
    if (replay) {
        config.touch = replay->touch;
        config.adsEnabled = replay->ads;
        config.screenWidth = replay->width;
        config.screenHeight = replay->height;
    }
    // Side simulations (the win chance) run in copies of this program, and only for a player.
    if (!o.headless) config.simulatorPath = ChildProcess::selfPath();
    config.threads = o.threads > 0 ? o.threads : JobPool::defaultThreads();
    installGame();
    Engine engine(config);

    if (!o.headless) {
#if BF_HAVE_WINDOW
        WindowOptions w;
        w.width = config.screenWidth;
        w.height = config.screenHeight;
        // Fixed-time runs are for recordings and tests: no waiting for the display.
        w.vsync = !o.fixedDt;
        if (auto b = makeWindowBackend(w)) engine.setBackend(std::move(b));
        else log::error("no window could be opened; running headless");
#else
        log::error("this build has no window; running headless");
#endif
    }
    const bool windowed = engine.backend().windowed();
    // Headless runs (tests, the simulator) never start a browser or a mail program.
    if (!windowed)
        setUrlLauncher([](const std::vector<std::string>& argv) {
            log::info("headless run: not opening {}", argv.back());
            return true;
        });

    int index = replay ? replay->scene : startScene(o, engine.scenes());
    if (engine.scenes().all().empty()) {
        std::cerr << "bannerfall: no scenes are listed in " << config.assetsDir << "/scenes/scenes.json\n";
        return 2;
    }
    if (!engine.scenes().has(index)) {
        std::cerr << "bannerfall: no scene with build index " << index << "\n";
        return 2;
    }
    if (replay) {
        engine.replays().play(std::move(*replay));
        engine.replays().endOfFrame(engine);
        if (!engine.replays().playing()) return 1;
    } else if (!engine.loadSceneNow(index)) {
        std::cerr << "bannerfall: scene " << index << " could not be loaded (see the log)\n";
        return 1;
    }

    std::optional<double> limitSeconds = o.seconds;
    const bool replaying = engine.replays().playing();
    if (!windowed && !o.seconds && !o.frames && !replaying) limitSeconds = kDefaultHeadlessSeconds;
    // Fixed-time runs step once per drawn frame; the windowed game steps by
    // the real time passed, in steps of the simulation's fixed length.
    const bool realTime = windowed && !o.fixedDt;
    // The simulation's step; a fixed-time run's frames each last one step.
    const double step = o.fixedDt ? *o.fixedDt : replaying ? engine.replays().played().stepSeconds : kStep;
    const double fixedDt = o.fixedDt.value_or(step);
    FixedStepLoop loop(engine, step);
    ReplayViewer viewer(engine);

    double elapsed = 0;
    long drawn = 0;
    StateTrace trace;
    if (!o.report.empty()) engine.setAfterFrame([&] { trace.afterFrame(engine, loop.steps() + 1); });
    auto beforeStep = [&] { script.apply(engine, loop.steps(), elapsed); };
    auto last = std::chrono::steady_clock::now();
    Replays& replays = engine.replays();
    while (!engine.quitRequested()) {
        // In the window --frames counts drawn frames; a watched replay may run several steps in one.
        if (o.frames && (windowed ? drawn : loop.steps()) >= *o.frames) break;
        if (limitSeconds && elapsed >= *limitSeconds - 1e-9) break;
        if (o.untilResult && replays.last()) break;
        // A headless replay ends with its last recorded step.
        if (!windowed && !o.frames && !o.seconds && replaying && (!replays.playing() || replays.playbackDone())) break;
        engine.backend().pollEvents(engine);
        double real = fixedDt;
        if (realTime) {
            auto now = std::chrono::steady_clock::now();
            real = std::min(kMaxFrameTime, std::chrono::duration<double>(now - last).count());
            last = now;
            if (drawn == 0) real = loop.stepSeconds();  // the first frame shows a started scene
        }
        if (replays.playing()) {
            loop.setStep(replays.played().stepSeconds);
            if (windowed) {
                // Scripted input drives the viewer here, as the devices do (tests).
                script.apply(engine, drawn, elapsed);
                viewer.frame(real);
                // The viewer's speed sets how many steps this frame is worth.
                const double speed = replays.speed();
                loop.advance(real * speed, {}, static_cast<int>(FixedStepLoop::kMaxStepsPerFrame * std::max(1.0, speed)));
                viewer.show();
            } else {
                loop.step();
            }
            // Watched to the end: the devices (or the script) drive the game again.
            if (replays.playbackDone() && (windowed || !replaying)) replays.stop();
        } else {
            loop.setStep(step);
            if (realTime) loop.advance(real, beforeStep);
            else loop.step(beforeStep);
        }
        engine.backend().present(engine);
        ++drawn;
        // Fixed-time runs count whole frames, so long runs do not drift.
        elapsed = realTime ? elapsed + real
                           : static_cast<double>(windowed ? drawn : loop.steps()) * (windowed ? fixedDt : loop.stepSeconds());
    }
    const long frames = loop.steps();

    int code = 0;
    if (!o.screenshot.empty() && !engine.backend().screenshot(o.screenshot)) {
        std::cerr << "bannerfall: no screenshot written to " << o.screenshot
                  << (windowed ? "" : " (screenshots need the window; run without --headless)") << "\n";
        code = 1;
    }
    if (!o.record.empty()) {
        std::string error;
        if (!writeFileAtomically(o.record, replayText(engine.replays().recording(engine)), error)) {
            std::cerr << "bannerfall: " << error << "\n";
            code = 1;
        }
    }
    if (!o.report.empty()) {
        std::ofstream out(o.report);
        out << reportText(runReport(engine, frames, elapsed, &trace)) << "\n";
        if (!out) {
            std::cerr << "bannerfall: cannot write the report " << o.report << "\n";
            code = 1;
        }
    }
    if (replaying && !windowed) {
        const Replays& r = engine.replays();
        if (r.firstMismatch())
            std::cout << "bannerfall: replay differs from the recording from frame " << *r.firstMismatch() + 1 << "\n";
        else
            std::cout << "bannerfall: replay verified, " << r.checksPassed() << " state checks agree\n";
    }
    if (!windowed)
        std::cout << "bannerfall: scene " << engine.currentSceneIndex() << ", " << frames << " frames, "
                  << elapsed << " s\n";
    return code;
}

}  // namespace bf
