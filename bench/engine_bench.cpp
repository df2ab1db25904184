// The frame loop with many scene objects, the tag index, and whole battles
// of soldiers run headless (search, chase on the navigation mesh, strike).
#include <benchmark/benchmark.h>

#include "battle/character.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "shared/game.h"

namespace bf {
namespace {

class Spinner : public Behaviour {
    BF_BEHAVIOUR(Spinner)
public:
    void update() override { gameObject().rotateAroundUp(engine().time().deltaTime * 30); }
};

std::unique_ptr<Engine> makeEngine() {
    log::setStderr(false);
    installGame();
    EngineConfig c;
    c.prefsPath = "/tmp/bannerfall-bench-prefs.db";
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

// Two armies of soldiers facing each other on an open field; the time is a
// frame of the battle at 60 frames per second, units fighting.
void BM_Battle(benchmark::State& state) {
    auto engine = makeEngine();
    const char* field = R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 60, -90], "rotation": [35, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Ground", "tag": "Battle ground",
         "components": [{"type": "GroundCollider", "size": [200, 200], "cells": 64}]},
        {"name": "Manager"},
        {"name": "Player castle", "template": "Player castle", "position": [0, 0, -90]},
        {"name": "Enemy castle", "template": "Enemy castle", "position": [0, 0, 90]}]})";
    loadSceneText(engine->scene(), field, "bench");
    const int n = static_cast<int>(state.range(0));
    const Template* knight = engine->templates().find("Knight soldier");
    const Template* enemy = engine->templates().find("Enemy soldier");
    int perRow = 50;
    for (int i = 0; i < n; ++i) {
        bool mine = i % 2 == 0;
        int k = i / 2;
        Vec3 p{-75.0f + 3.0f * (k % perRow), 0, (mine ? -20.0f : 20.0f) + (mine ? -2.5f : 2.5f) * (k / perRow)};
        GameObject* u = engine->scene().spawn(*(mine ? knight : enemy), p, Quat{});
        if (Character* c = u->getInChildren<Character>(true)) {
            c->setEnabled(true);
            c->lives = 1e9f;  // nobody dies: the army stays this size
        }
    }
    for (int i = 0; i < 120; ++i) engine->frame(1.0 / 60);  // armies meet
    for (auto _ : state) engine->frame(1.0 / 60);
    state.counters["units"] = static_cast<double>(engine->scene().countWithTag("Knight") +
                                                  engine->scene().countWithTag("Enemy"));
}
BENCHMARK(BM_Battle)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace bf
