// Replays and the win chance: what recording adds to a battle's frame, how
// long a long battle's replay takes to read, and how soon the win chance of
// a deployment is known.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "battle/win_chance_estimator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/replay_file.h"
#include "platform/engine/replays.h"
#include "shared/game.h"

namespace bf {
namespace {

// Level 1 with its deployment phase running; range(0): 1 records, 0 does not.
void BM_BattleFrameRecorded(benchmark::State& state) {
    log::setStderr(false);
    installGame();
    EngineConfig c;
    c.prefsPath = "/tmp/bannerfall-bench-replay/prefs.db";
    Engine engine(c);
    engine.replays().setRecording(state.range(0) != 0);
    if (!engine.loadSceneNow(3)) {
        state.SkipWithError("level 1 does not load");
        return;
    }
    for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);
    float x = 0;
    for (auto _ : state) {
        // The pointer moves every frame: the worst case, an entry per step.
        engine.input().setPointer({x += 1, 300});
        engine.frame(1.0 / 60);
        engine.input().beginFrame();
    }
}
BENCHMARK(BM_BattleFrameRecorded)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Three minutes of battle with new input on every step.
void BM_ParseLongReplay(benchmark::State& state) {
    Replay r;
    r.version = "bench";
    r.scene = 3;
    r.steps = 3 * 60 * 60;
    for (long s = 0; s < r.steps; ++s) {
        ReplayStep e;
        e.step = s;
        InputSnapshot in;
        in.pointer = {static_cast<float>(s % 1280), 300.5f};
        in.motion = {1, 0};
        if (s % 90 == 0) in.keys["w"] = {true, true, false};
        e.input = in;
        if (s % 4 == 0) e.cameras = {{{0, 40, static_cast<float>(s) * 0.01f}, {0.4f, 0, 0, 0.9f}}};
        r.inputs.push_back(e);
        if (s % 60 == 59) r.checks.push_back({s, 0x1234567890abcdefull + static_cast<uint64_t>(s)});
    }
    const std::string text = replayText(r);
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(parseReplay(text, error, "bench"));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseLongReplay)->Unit(benchmark::kMillisecond);

// From the start of the estimate to its result: ten battles of level 1.
void BM_WinChanceOfADeployment(benchmark::State& state) {
    Deployment d{3, {}};
    for (int i = 0; i < 10; ++i) d.troops.push_back({0, {-8.0f + 1.8f * static_cast<float>(i % 5), 0, -24.0f + 2.0f * static_cast<float>(i / 5)}});
    WinChanceEstimator estimator(BF_BINARY);
    uint64_t seed = 1;
    for (auto _ : state) {
        estimator.start(d, seed++);
        while (!estimator.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        benchmark::DoNotOptimize(estimator.chance());
    }
}
BENCHMARK(BM_WinChanceOfADeployment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace bf
