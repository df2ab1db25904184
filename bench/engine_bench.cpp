// The frame loop with many scene objects, the tag index, and whole battles
// of soldiers run headless (search, chase on the navigation mesh, strike).
#include <benchmark/benchmark.h>

#include "battle/character.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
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

// Two armies of soldiers facing each other on an open field, fighting
// (nobody dies, so the armies stay their size).
void setUpBattle(Engine& engine, int n) {
    const char* field = R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 70, -95], "rotation": [40, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 55}]},
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "shadows": true}]},
        {"name": "Ground", "tag": "Battle ground",
         "components": [{"type": "GroundCollider", "size": [200, 200], "cells": 64},
                        {"type": "MeshRenderer", "mesh": "ground", "castShadows": false}]},
        {"name": "Manager"},
        {"name": "Player castle", "template": "Player castle", "position": [0, 0, -90]},
        {"name": "Enemy castle", "template": "Enemy castle", "position": [0, 0, 90]}]})";
    loadSceneText(engine.scene(), field, "bench");
    const Template* knight = engine.templates().find("Knight soldier");
    const Template* enemy = engine.templates().find("Enemy soldier");
    int perRow = 50;
    for (int i = 0; i < n; ++i) {
        bool mine = i % 2 == 0;
        int k = i / 2;
        Vec3 p{-75.0f + 3.0f * (k % perRow), 0, (mine ? -20.0f : 20.0f) + (mine ? -2.5f : 2.5f) * (k / perRow)};
        GameObject* u = engine.scene().spawn(*(mine ? knight : enemy), p, Quat{});
        if (Character* c = u->getInChildren<Character>(true)) {
            c->setEnabled(true);
            c->lives = 1e9f;
        }
        if (Animator* a = u->getInChildren<Animator>(true)) a->setEnabled(true);
    }
    for (int i = 0; i < 120; ++i) engine.frame(1.0 / 60);  // armies meet
}

// A frame of the battle, headless.
void BM_Battle(benchmark::State& state) {
    auto engine = makeEngine();
    setUpBattle(*engine, static_cast<int>(state.range(0)));
    for (auto _ : state) engine->frame(1.0 / 60);
    state.counters["units"] = static_cast<double>(engine->scene().countWithTag("Knight") +
                                                  engine->scene().countWithTag("Enemy"));
}
BENCHMARK(BM_Battle)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(30);

#if BF_HAVE_WINDOW
// The same battle in the window (1280 x 720, shadows on): simulation and
// drawing, as the player's frame time. Needs a display (xvfb-run).
void BM_WindowedBattle(benchmark::State& state) {
    auto engine = makeEngine();
    if (!attachBenchWindow(state, *engine)) return;
    setUpBattle(*engine, static_cast<int>(state.range(0)));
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
