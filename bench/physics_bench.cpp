// Physics: pointer rays over a crowded battlefield, and physics steps with
// many bodies and flying arrows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace {

using namespace bf;

constexpr float kStep = 0.02f;

std::unique_ptr<Engine> makeEngine() {
    log::setStderr(false);
    EngineConfig c;
    c.prefsPath = (std::filesystem::temp_directory_path() / "bannerfall-physics-bench.db").string();
    c.adsEnabled = false;
    return std::make_unique<Engine>(c);
}

void addGround(Scene& s) {
    GameObject* g = s.create("Battle ground");
    auto* c = g->add<GroundCollider>();
    c->size = {120, 120};
    c->cells = 60;
    c->relief = 0.6f;
    c->reliefSeed = 7;
    s.awakeTree(g);
}

// Unit-sized capsules standing on the field, the same every run.
std::vector<GameObject*> addUnits(Scene& s, int n) {
    Random rng(5);
    std::vector<GameObject*> units;
    for (int i = 0; i < n; ++i) {
        GameObject* o = s.create("Unit");
        o->setPosition({rng.range(-55.0f, 55.0f), 1, rng.range(-55.0f, 55.0f)});
        auto* c = o->add<CapsuleCollider>();
        c->radius = 0.5f;
        c->height = 2;
        s.awakeTree(o);
        units.push_back(o);
    }
    return units;
}

// Rays from a camera high over the field toward random points on it, as
// the army command casts one through the pointer every frame.
void BM_Raycast(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s);
    addUnits(s, static_cast<int>(state.range(0)));
    s.physics().step(kStep);
    Random rng(9);
    std::vector<Vec3> targets(1024);
    for (Vec3& t : targets) t = {rng.range(-55.0f, 55.0f), 0.5f, rng.range(-55.0f, 55.0f)};
    const Vec3 camera{0, 38, -52};
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Vec3& t = targets[i++ & 1023];
        hits += s.physics().raycast(camera, t - camera, hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// N dynamic balls dropped on the ground: they fall, land and lie there, so
// the figure mixes free flight with resting contacts.
void BM_StepBodies(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s);
    Random rng(3);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* o = s.create("Ball");
        o->setPosition({rng.range(-50.0f, 50.0f), rng.range(2.0f, 20.0f), rng.range(-50.0f, 50.0f)});
        o->add<SphereCollider>()->radius = 0.3f;
        o->add<RigidBody>();
        s.awakeTree(o);
    }
    for (auto _ : state) s.physics().step(kStep);
    state.counters["bodies"] = n;
}
BENCHMARK(BM_StepBodies)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A battle: N units walking (moved by hand, like their navigation agents),
// N/4 arrows in flight with trigger volumes, relaunched when they come down.
void BM_StepBattle(benchmark::State& state) {
    auto engine = makeEngine();
    Scene& s = engine->scene();
    addGround(s);
    const int n = static_cast<int>(state.range(0));
    std::vector<GameObject*> units = addUnits(s, n);
    Random rng(4);
    std::vector<RigidBody*> arrows;
    for (int i = 0; i < n / 4; ++i) {
        GameObject* o = s.create("Arrow");
        o->setPosition({rng.range(-50.0f, 50.0f), 2, rng.range(-50.0f, 50.0f)});
        auto* c = o->add<SphereCollider>();
        c->radius = 0.1f;
        c->isTrigger = true;
        arrows.push_back(o->add<RigidBody>());
        s.awakeTree(o);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < units.size(); ++i) {
            Vec3 p = units[i]->position();
            float dir = (i % 2 ? 1.0f : -1.0f) * ((frame / 200) % 2 ? 1.0f : -1.0f);
            units[i]->setPosition({p.x + dir * 0.05f, p.y, p.z});
        }
        for (RigidBody* a : arrows) {
            GameObject& o = a->gameObject();
            Vec3 p = o.position();
            if (p.y < 0.2f) {
                o.setPosition({p.x, 2, p.z > 50 ? p.z - 100 : p.z});
                a->setVelocity({});
                a->addForce({0, 500, 1000});
            }
        }
        s.physics().step(kStep);
    }
    state.counters["units"] = n;
    state.counters["arrows"] = static_cast<double>(arrows.size());
}
BENCHMARK(BM_StepBattle)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
