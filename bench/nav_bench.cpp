// Navigation: the crowd stepping armies of walking agents, and baking the
// battle ground's mesh.
#include <benchmark/benchmark.h>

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

std::unique_ptr<Engine> makeEngine() {
    static bool installed = [] {
        installGame();
        log::setStderr(false);
        return true;
    }();
    (void)installed;
    EngineConfig c;
    c.prefsPath = (std::filesystem::temp_directory_path() / "bannerfall-nav-bench.db").string();
    c.adsEnabled = false;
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

// Two armies on a 100 x 100 field marching through each other to the far
// side and back, setting their destination every frame as units do.
void BM_CrowdUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s, 100, 50, 0.5f);
    s.nav().bake(s);
    std::vector<NavAgent*> agents;
    std::vector<Vec3> goals;
    const int perRow = 26;
    for (int i = 0; i < n; ++i) {
        int side = i % 2, k = i / 2;
        float x = (side ? 16.0f : -46.0f) + static_cast<float>(k % perRow) * 1.15f;
        float z = -46.0f + static_cast<float>(k / perRow % 80) * 1.15f;
        GameObject* o = s.create("Soldier");
        o->setPosition({x, 0, z});
        agents.push_back(o->add<NavAgent>());
        s.awakeTree(o);
        goals.push_back({-x, 0, z});
    }
    s.runStarts();
    const float dt = 1.0f / 60.0f;
    auto frame = [&] {
        for (size_t i = 0; i < agents.size(); ++i) {
            NavAgent* a = agents[i];
            if (a->velocity().sqrLength() < 1e-10f && a->remainingDistance() < 2.0f) goals[i].x = -goals[i].x;
            a->setDestination(goals[i]);
        }
        s.nav().update(s, dt);
    };
    for (int i = 0; i < 60; ++i) frame();  // past the first burst of path requests
    for (auto _ : state) frame();
    state.counters["agents"] = static_cast<double>(s.nav().agentsInCrowd());
}
BENCHMARK(BM_CrowdUpdate)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same armies in battle: every agent chases one of the other side (a
// moving destination every frame) and stands to strike within reach.
void BM_CrowdChase(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s, 100, 50, 0.5f);
    s.nav().bake(s);
    std::vector<NavAgent*> agents;
    const int perRow = 26;
    for (int i = 0; i < n; ++i) {
        int side = i % 2, k = i / 2;
        float x = (side ? 16.0f : -46.0f) + static_cast<float>(k % perRow) * 1.15f;
        float z = -46.0f + static_cast<float>(k / perRow % 80) * 1.15f;
        GameObject* o = s.create("Soldier");
        o->setPosition({x, 0, z});
        auto* a = o->add<NavAgent>();
        a->stoppingDistance = 1.2f;
        agents.push_back(a);
        s.awakeTree(o);
    }
    s.runStarts();
    const float dt = 1.0f / 60.0f;
    auto frame = [&] {
        // Each one's quarry: the agent of the other side with the mirrored place.
        for (size_t i = 0; i < agents.size(); ++i)
            agents[i]->setDestination(agents[i ^ 1]->gameObject().position());
        s.nav().update(s, dt);
    };
    for (int i = 0; i < 480; ++i) frame();  // the armies have met
    int standing = 0;
    for (auto _ : state) frame();
    for (NavAgent* a : agents) standing += a->velocity().sqrLength() < 1e-10f ? 1 : 0;
    state.counters["standing"] = standing;
}
BENCHMARK(BM_CrowdChase)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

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
