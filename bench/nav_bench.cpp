// Navigation: the crowd stepping armies of walking agents, and baking the
// battle ground's mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "shared/game.h"

namespace {

using namespace bf;

std::unique_ptr<Engine> makeEngine(int threads = 1) {
    static bool installed = [] {
        installGame();
        log::setStderr(false);
        return true;
    }();
    (void)installed;
    EngineConfig c;
    c.prefsPath = (std::filesystem::temp_directory_path() / "bannerfall-nav-bench.db").string();
    c.adsEnabled = false;
    c.threads = threads;
    return std::make_unique<Engine>(c);
}

void addGround(Scene& s, float size, int cells, float relief) {
    GameObject* g = s.create("Battle ground");
    auto* c = g->add<GroundCollider>();
    c->size = {size, size};
    c->cells = cells;
    c->relief = relief;
    c->reliefSeed = 7;
    s.awakeTree(g);
}

NavObstacle* addObstacle(Scene& s, Vec3 at, Vec3 size, float yaw) {
    GameObject* o = s.create("Wall");
    o->setPose(at, Quat::euler(0, yaw, 0));
    auto* ob = o->add<NavObstacle>();
    ob->size = size;
    s.awakeTree(o);
    return ob;
}

// Twenty castle walls and towers scattered over the field, the same every run.
void addObstacles(Scene& s, int n) {
    Random rng(42);
    for (int i = 0; i < n; ++i) {
        Vec3 at{rng.range(-40.0f, 40.0f), 0, rng.range(-40.0f, 40.0f)};
        Vec3 size{rng.range(2.0f, 8.0f), 4, rng.range(1.0f, 4.0f)};
        addObstacle(s, at, size, rng.range(0.0f, 180.0f));
    }
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The navigation step alone (not the game's destination calls around it):
// median and 95th percentile wall time, the calling thread's own processor
// time, which on a loaded machine counts less of the waiting, and the median
// of the crowd step inside it (without the agents' bookkeeping around it).
struct NavTimes {
    std::vector<double> wall, cpu, crowd;
    void step(Scene& s, float dt) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuMs();
        s.nav().update(s, dt);
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        crowd.push_back(s.nav().lastCrowdStepMs());
    }
    void report(benchmark::State& state) {
        if (wall.empty()) return;
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::sort(crowd.begin(), crowd.end());
        state.counters["crowd_median_ms"] = crowd[crowd.size() / 2];
        state.counters["nav_median_ms"] = wall[wall.size() / 2];
        state.counters["nav_p95_ms"] = wall[std::min(wall.size() - 1, wall.size() * 95 / 100)];
        state.counters["nav_main_cpu_ms"] = cpu[cpu.size() / 2];
    }
};

// Two armies in blocks 26 agents wide, 1.15 m apart, on a field deep enough
// for them (100 x 100 up to about 4,000 agents).
struct Armies {
    std::unique_ptr<Engine> engine;
    std::vector<NavAgent*> agents;
    std::vector<Vec3> starts;
};

Armies armies(int n, int threads, float stopping) {
    Armies a{makeEngine(threads), {}, {}};
    Scene& s = a.engine->scene();
    const int perRow = 26, rows = (n / 2 + perRow - 1) / perRow;
    const float depth = std::max(100.0f, static_cast<float>(rows) * 1.15f + 8.0f);
    addGround(s, depth, static_cast<int>(depth / 2), 0.5f);
    s.nav().bake(s);
    for (int i = 0; i < n; ++i) {
        int side = i % 2, k = i / 2;
        float x = (side ? 16.0f : -46.0f) + static_cast<float>(k % perRow) * 1.15f;
        float z = -depth / 2 + 4.0f + static_cast<float>(k / perRow) * 1.15f;
        GameObject* o = s.create("Soldier");
        o->setPosition({x, 0, z});
        auto* agent = o->add<NavAgent>();
        agent->stoppingDistance = stopping;
        a.agents.push_back(agent);
        a.starts.push_back({x, 0, z});
        s.awakeTree(o);
    }
    s.runStarts();
    return a;
}

// The armies march through each other to the far side and back, setting
// their destination every frame as units do. The whole navigation step:
// the crowd and the agents' own bookkeeping around it.
void BM_CrowdUpdate(benchmark::State& state) {
    Armies a = armies(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0.0f);
    Scene& s = a.engine->scene();
    NavTimes times;
    std::vector<Vec3> goals;
    for (Vec3 p : a.starts) goals.push_back({-p.x, 0, p.z});
    const float dt = 1.0f / 60.0f;
    auto frame = [&] {
        for (size_t i = 0; i < a.agents.size(); ++i) {
            NavAgent* agent = a.agents[i];
            if (agent->velocity().sqrLength() < 1e-10f && agent->remainingDistance() < 2.0f) goals[i].x = -goals[i].x;
            agent->setDestination(goals[i]);
        }
        times.step(s, dt);
    };
    for (int i = 0; i < 60; ++i) frame();  // past the first burst of path requests
    times = {};
    for (auto _ : state) frame();
    times.report(state);
    state.counters["agents"] = static_cast<double>(s.nav().agentsInCrowd());
}
BENCHMARK(BM_CrowdUpdate)
    ->ArgNames({"agents", "threads"})
    ->ArgsProduct({{200, 1000, 4000, 10000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same armies in battle: every agent chases one of the other side (a
// moving destination every frame) and stands to strike within reach.
void BM_CrowdChase(benchmark::State& state) {
    Armies a = armies(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1.2f);
    Scene& s = a.engine->scene();
    const float dt = 1.0f / 60.0f;
    NavTimes times;
    auto frame = [&] {
        // Each one's quarry: the agent of the other side with the mirrored place.
        for (size_t i = 0; i < a.agents.size(); ++i)
            a.agents[i]->setDestination(a.agents[i ^ 1]->gameObject().position());
        times.step(s, dt);
    };
    for (int i = 0; i < 480; ++i) frame();  // the armies have met
    times = {};
    int standing = 0;
    for (auto _ : state) frame();
    times.report(state);
    for (NavAgent* agent : a.agents) standing += agent->velocity().sqrLength() < 1e-10f ? 1 : 0;
    state.counters["standing"] = standing;
}
BENCHMARK(BM_CrowdChase)
    ->ArgNames({"agents", "threads"})
    ->ArgsProduct({{1000, 4000, 10000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Bake(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s, 100, 64, 0.5f);
    addObstacles(s, 20);
    for (auto _ : state) benchmark::DoNotOptimize(s.nav().bake(s));
    state.counters["tiles"] = s.nav().tileCount();
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

// A castle breaking: one obstacle goes, only its tiles are built again.
void BM_ObstacleGone(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s, 100, 64, 0.5f);
    addObstacles(s, 19);
    NavObstacle* castle = addObstacle(s, {10, 0, 10}, {8, 6, 8}, 0);
    s.nav().bake(s);
    bool on = true;
    for (auto _ : state) {
        on = !on;
        castle->setEnabled(on);
        s.nav().update(s, 0);
    }
}
BENCHMARK(BM_ObstacleGone)->Unit(benchmark::kMillisecond);

}  // namespace
