// The frame loop with many scene objects, the tag index, and whole battles
// of soldiers run headless (search, chase on the navigation mesh, strike).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "battle/character.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/job_pool.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "shared/game.h"
#if BF_HAVE_WINDOW
#include "bench/bench_window.h"
#endif

namespace bf {
namespace {

class Spinner : public Behaviour {
    BF_BEHAVIOUR(Spinner)
public:
    void update() override { gameObject().rotateAroundUp(engine().time().deltaTime * 30); }
};

// threads 0: every core of the machine, without the game's default cap.
std::unique_ptr<Engine> makeEngine(int threads = 1) {
    log::setStderr(false);
    installGame();
    EngineConfig c;
    c.prefsPath = "/tmp/bannerfall-bench-prefs.db";
    c.threads = threads > 0 ? threads : JobPool::defaultThreads(1024);
    return std::make_unique<Engine>(c);
}

void BM_FrameLoop(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* o = s.create("o" + std::to_string(i));
        o->setTag(i % 2 ? "Knight" : "Enemy");
        o->add<Spinner>();
        s.awakeTree(o);
    }
    engine->frame(1.0 / 60);
    for (auto _ : state) engine->frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TagSearch(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    for (int i = 0; i < 20000; ++i) s.create("o")->setTag(i < state.range(0) ? "Knight" : "Untagged");
    std::vector<GameObject*> out;
    for (auto _ : state) {
        out.clear();
        s.findWithTag("Knight", out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TagSearch)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Two armies of mixed troops (soldiers, spearmen, archers, gunners, wizards)
// facing each other and their castles, every unit on the navigation mesh:
// the field grows with the army. Nobody dies (lives are huge), so an army
// stays its size apart from the skeletons its wizards raise.
enum class Phase { March, Clash, Melee };

const char* kTroops[] = {"soldier", "soldier", "soldier", "spearman", "spearman",
                         "archer",  "archer",  "gunner",  "soldier",  "wizard"};
constexpr float kSpacing = 2.0f;

struct Field {
    float halfWidth, halfDepth;
};

// Each side is a block `cols` wide; the formation depends on the phase:
// March: the blocks 80 m apart (nearest foes well out of reach);
// Clash: bands of four ranks, alternating sides (a foe within reach of
// nearly everyone, few close enough to strike yet);
// Melee: sides alternating unit by unit (nearly everyone striking).
Field setUpBattle(Engine& engine, int n, Phase phase) {
    const int perSide = (n + 1) / 2;
    const int cols = std::max(20, static_cast<int>(std::ceil(std::sqrt(2.0 * perSide))));
    const int rowsPerSide = (perSide + cols - 1) / cols;
    const float armyWidth = cols * kSpacing;
    const float gap = phase == Phase::March ? 80.0f : 0.0f;
    const float depth = phase == Phase::March ? 2 * rowsPerSide * kSpacing + gap : 2 * rowsPerSide * kSpacing;
    Field f{armyWidth / 2 + 20, depth / 2 + 40};
    const float castleZ = f.halfDepth - 15;
    std::string field = R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 70, -95], "rotation": [40, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 55}]},
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "shadows": true}]},
        {"name": "Ground", "tag": "Battle ground",
         "components": [{"type": "GroundCollider", "size": [)" +
                        std::to_string(2 * f.halfWidth) + ", " + std::to_string(2 * f.halfDepth) +
                        R"(], "cells": 64},
                        {"type": "MeshRenderer", "mesh": "ground", "castShadows": false}]},
        {"name": "Manager"},
        {"name": "Player castle", "template": "Player castle", "position": [0, 0, )" +
                        std::to_string(-castleZ) + R"(]},
        {"name": "Enemy castle", "template": "Enemy castle", "position": [0, 0, )" +
                        std::to_string(castleZ) + "]}]}";
    loadSceneText(engine.scene(), field, "bench");
    auto troop = [&](bool mine, int k) {
        const Template* t = engine.templates().find(std::string(mine ? "Knight " : "Enemy ") + kTroops[k % 10]);
        return t;
    };
    for (int i = 0; i < n; ++i) {
        int col = i % cols, row = i / cols;  // rows from the player's side
        bool mine = false;
        float z = -depth / 2 + kSpacing * (row + 0.5f);
        switch (phase) {
            case Phase::March:
                mine = row < rowsPerSide;
                if (!mine) z += gap;
                break;
            case Phase::Clash: mine = (row / 4) % 2 == 0; break;
            case Phase::Melee: mine = (row + col) % 2 == 0; break;
        }
        Vec3 p{-armyWidth / 2 + kSpacing * (col + 0.5f), 0, z};
        GameObject* u = engine.scene().spawn(*troop(mine, i / 2), p, Quat{});
        if (Character* c = u->getInChildren<Character>(true)) {
            c->setEnabled(true);
            c->lives = 1e9f;
        }
        if (Animator* a = u->getInChildren<Animator>(true)) a->setEnabled(true);
    }
    return f;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

size_t peakResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

// A frame of the battle, headless, in one of its phases, on one or more threads. Reports the median
// and 95th percentile frame, the cost per unit, and the process's peak
// resident memory so far (run one size alone to read it for that size).
void BM_Battle(benchmark::State& state) {
    auto engine = makeEngine(static_cast<int>(state.range(2)));
    const auto phase = static_cast<Phase>(state.range(1));
    setUpBattle(*engine, static_cast<int>(state.range(0)), phase);
    // Start-up and, for the fights, the first steps toward the foe.
    const int warmUp = phase == Phase::March ? 10 : 40;
    for (int i = 0; i < warmUp; ++i) engine->frame(1.0 / 60);
    std::vector<double> ms, cpu, beyondNav, crowd, navBeyondCrowd;
    FrameTimings sum;
    // BF_BENCH_FRAMES=FILE: every measured frame's passes, one line each
    // (appended, one block per run), to see which frames spike and where.
    std::ofstream frameLog;
    if (const char* path = std::getenv("BF_BENCH_FRAMES")) {
        frameLog.open(path, std::ios::app);
        frameLog << "# units " << state.range(0) << " phase " << state.range(1) << " threads " << state.range(2)
                 << "\nframe total starts prepasses updates sequences navigation physics "
                    "late gui removals\n";
    }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuMs();
        engine->frame(1.0 / 60);
        cpu.push_back(threadCpuMs() - c0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        const FrameTimings& t = engine->frameTimings();
        beyondNav.push_back(t.total - t.navigation);
        for (auto [into, from] : {std::pair{&sum.starts, t.starts}, {&sum.prepasses, t.prepasses},
                                  {&sum.updates, t.updates}, {&sum.sequences, t.sequences},
                                  {&sum.navigation, t.navigation}, {&sum.physics, t.physics}, {&sum.late, t.late},
                                  {&sum.gui, t.gui}, {&sum.removals, t.removals}})
            *into += from;
        crowd.push_back(engine->scene().nav().lastCrowdStepMs());
        if (frameLog)
            frameLog << ms.size() - 1 << ' ' << ms.back() << ' ' << t.starts << ' ' << t.prepasses << ' '
                     << t.updates << ' ' << t.sequences << ' ' << t.navigation << ' ' << t.physics << ' ' << t.late
                     << ' ' << t.gui << ' ' << t.removals << '\n';
        navBeyondCrowd.push_back(t.navigation - crowd.back());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(crowd.begin(), crowd.end());
    std::sort(cpu.begin(), cpu.end());
    std::sort(beyondNav.begin(), beyondNav.end());
    std::sort(navBeyondCrowd.begin(), navBeyondCrowd.end());
    // Where the time goes: each pass's mean (physics steps at 50 Hz, so
    // not in every frame), and the median frame without the crowd's pass.
    const double frames = static_cast<double>(ms.size());
    state.counters["nav_mean_ms"] = sum.navigation / frames;
    state.counters["physics_mean_ms"] = sum.physics / frames;
    state.counters["updates_mean_ms"] = sum.updates / frames;
    state.counters["prepass_mean_ms"] = sum.prepasses / frames;
    state.counters["other_mean_ms"] = (sum.starts + sum.sequences + sum.late + sum.gui + sum.removals) / frames;
    state.counters["beyond_nav_median_ms"] = beyondNav[beyondNav.size() / 2];
    Scene& s = engine->scene();
    const double units = static_cast<double>(s.countWithTag("Knight") + s.countWithTag("Enemy"));
    int inReach = 0, striking = 0;
    for (GameObject* o : s.findWithTag("Knight"))
        if (Character* c = o->get<Character>()) {
            GameObject* t = c->currentTarget.get();
            if (!t) continue;
            float d = distance(o->position(), t->position());
            inReach += d < c->minAttackDistance;
            striking += c->agent && d <= c->agent->stoppingDistance && d < c->minAttackDistance;
        }
    const double median = ms[ms.size() / 2], p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["units"] = units;
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = p95;
    // The main thread's own processor time: on a loaded machine it counts
    // less of the time the thread waited for a core (not worker threads).
    state.counters["main_cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["crowd_median_ms"] = crowd[crowd.size() / 2];
    // The navigation pass without the crowd's step: the agents' bookkeeping.
    state.counters["nav_beyond_crowd_median_ms"] = navBeyondCrowd[navBeyondCrowd.size() / 2];
    state.counters["us_per_unit"] = median * 1000.0 / units;
    state.counters["knights_in_reach_pct"] = 100.0 * inReach / std::max(1.0, static_cast<double>(s.countWithTag("Knight")));
    state.counters["knights_striking_pct"] = 100.0 * striking / std::max(1.0, static_cast<double>(s.countWithTag("Knight")));
    state.counters["peak_MB"] = static_cast<double>(peakResidentKb()) / 1024.0;
}
BENCHMARK(BM_Battle)
    ->ArgNames({"units", "phase", "threads"})
    ->ArgsProduct({{1000, 4000, 10000, 20000}, {0, 1, 2}, {1, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// Spawning copies of a template into a scene of 2,000 units: an archers'
// volley (arrows) and a wizards' batch of skeletons. A thousand copies an
// iteration: its milliseconds are microseconds per copy.
void BM_Spawn(benchmark::State& state) {
    auto engine = makeEngine();
    setUpBattle(*engine, 2000, Phase::Clash);
    engine->frame(1.0 / 60);
    const char* names[] = {"Arrow", "Enemy skeleton"};
    const Template* t = engine->templates().find(names[state.range(0)]);
    const int n = static_cast<int>(state.range(1));
    std::vector<GameObject*> made;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            made.push_back(engine->scene().spawn(*t, {0.5f * static_cast<float>(i % 40), 1, 0.5f * static_cast<float>(i / 40)}, Quat{}));
        state.PauseTiming();
        for (GameObject* o : made) engine->scene().remove(o);
        made.clear();
        engine->scene().flushRemovals();
        state.ResumeTiming();
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Spawn)->ArgNames({"template", "copies"})->ArgsProduct({{0, 1}, {1000}})->Unit(benchmark::kMillisecond);

// The battle's march with every player's unit selected (a selected unit
// looks for walk orders every frame).
void BM_BattleAllSelected(benchmark::State& state) {
    auto engine = makeEngine();
    setUpBattle(*engine, static_cast<int>(state.range(0)), Phase::March);
    for (GameObject* o : engine->scene().findWithTag("Knight"))
        if (Character* c = o->get<Character>()) c->selected = true;
    for (int i = 0; i < 10; ++i) engine->frame(1.0 / 60);
    for (auto _ : state) engine->frame(1.0 / 60);
}
BENCHMARK(BM_BattleAllSelected)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(60);

// Loading a level: the scene file, its copies and the navigation bake of
// its first frame, on one or more threads.
void BM_LevelLoad(benchmark::State& state) {
    auto engine = makeEngine(static_cast<int>(state.range(1)));
    const int scene = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!engine->loadSceneNow(scene)) {
            state.SkipWithError("the level did not load");
            return;
        }
        engine->frame(1.0 / 60);
    }
}
BENCHMARK(BM_LevelLoad)
    ->ArgNames({"scene", "threads"})
    ->ArgsProduct({{3, 12, 22}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

#if BF_HAVE_WINDOW
// The same battle in the window (1280 x 720, shadows on): simulation and
// drawing, as the player's frame time. Needs a display (xvfb-run).
void BM_WindowedBattle(benchmark::State& state) {
    auto engine = makeEngine();
    if (!attachBenchWindow(state, *engine)) return;
    setUpBattle(*engine, static_cast<int>(state.range(0)), Phase::Clash);
    for (auto _ : state) {
        engine->frame(1.0 / 60);
        engine->backend().present(*engine);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowedBattle)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
#endif

}  // namespace
}  // namespace bf
