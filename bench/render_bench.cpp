// Drawing a battle through the window backend: N troops of all types (two
// sides, half of them swinging), castles, the ground with its shadows, at
// 1280 x 720. Needs a display (xvfb-run); without one it reports an error.
#include <benchmark/benchmark.h>


#include "platform/anim/animator.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_effect.h"
#include "platform/render/render_settings.h"
#if BF_HAVE_WINDOW
#include "bench/bench_window.h"
#endif

namespace bf {
namespace {

#if BF_HAVE_WINDOW

// Only creates and fills in the object, with the mesh name doubling as its name. It isn't awakened
// here, so the caller can still add components before the awakeTree pass.
GameObject* meshObject(Scene& s, const char* mesh, Vec3 at, Color c, float yaw) {
    GameObject* o = s.create(mesh);
    o->setPosition(at);
    o->setRotation(Quat::euler(0, yaw, 0));
    auto* mr = o->add<MeshRenderer>();
    mr->mesh = mesh;
    mr->color = c;
    return o;
}

void BM_RenderBattle(benchmark::State& state) {
    log::setStderr(false);
    EngineConfig config;
    config.prefsPath = "/tmp/bannerfall-bench-render.db";
    Engine engine(config);
    if (!attachBenchWindow(state, engine)) return;
    // The settings are static and outlive this run's engine, so a shadow distance of 0 or a
    // quality level set by an earlier run would otherwise carry over.
    QualitySettings::reset();
    // A quality level of 0 or more wins: the shadow argument is then not looked at, and counts
    // only when the level is -1.
    if (state.range(2) >= 0) QualitySettings::setQualityLevel(static_cast<int>(state.range(2)));
    else if (!state.range(1)) QualitySettings::shadowDistance = 0;
    state.SetLabel(state.range(2) >= 0 ? QualitySettings::names()[static_cast<size_t>(state.range(2))] : "");
    Scene& s = engine.scene();

    GameObject* cam = s.create("Main Camera");
    cam->setTag("MainCamera");
    cam->setPosition({0, 38, -52});
    cam->setRotation(Quat::euler(38, 0, 0));
    cam->add<Camera>()->fieldOfView = 55;
    GameObject* sun = s.create("Sun");
    sun->setRotation(Quat::euler(50, -30, 0));
    sun->add<Light>()->shadows = true;
    GameObject* ground = s.create("Battle ground");
    auto* g = ground->add<GroundCollider>();
    g->size = {120, 120};
    g->cells = 60;
    g->relief = 0.6f;
    ground->add<MeshRenderer>()->mesh = "ground";
    meshObject(s, "castle", {0, 0, -30}, {0.2f, 0.4f, 0.9f, 1}, 0);
    meshObject(s, "castle", {0, 0, 40}, {0.9f, 0.2f, 0.15f, 1}, 180);

    const char* kinds[] = {"soldier", "spearman", "archer", "gunner", "wizard", "skeleton"};
    const int n = static_cast<int>(state.range(0));
    const int perRow = n >= 2000 ? 80 : 40;
    for (int i = 0; i < n; ++i) {
        bool blue = i % 2 == 0;
        // Even and odd i form a pair, one troop for each side, and k numbers the pairs. With 40
        // per row, i = 80 and 81 both have k = 40: column 0, second row, x = -40, z = -6 for blue
        // and 8 for red. Further rows move away from the middle.
        int k = i / 2;
        float x = -40 + 2.0f * static_cast<float>(k % perRow);
        float z = (blue ? -4.0f : 6.0f) + (blue ? -1.0f : 1.0f) * 2.0f * static_cast<float>(k / perRow);
        GameObject* u = meshObject(s, kinds[(i / 2) % 6], {x, 0, z}, blue ? Color{0.2f, 0.4f, 0.9f, 1}
                                                                          : Color{0.9f, 0.2f, 0.15f, 1},
                                   blue ? 0.0f : 180.0f);
        auto* a = u->add<Animator>();
        a->parameters = {"Attacking"};
        a->states = {{"Attack", 0.8f, "Attacking", true, 1}, {"Walk", 0.7f, "", true, 1}};
        // True for i = 0, 1, 4, 5 and so on, that is for even k, so both troops of a pair swing.
        // As the six kinds also go by k, it is always soldiers, archers and wizards that swing.
        if (i % 4 < 2) a->setBool("Attacking", true);
        // Multiples of 50 are even, so only blue troops carry effects: 20 of them among 1000
        // troops.
        if (i % 50 == 0) u->add<ParticleEffect>()->looping = true;
    }
    for (GameObject* o : s.allObjects()) s.awakeTree(o);
    // One frame is stepped and drawn before the loop, which keeps first-time work out of the
    // figures.
    engine.frame(1.0 / 60);
    engine.backend().present(engine);

    for (auto _ : state) {
        // The engine's own frame runs with the clock stopped, so only present is timed.
        state.PauseTiming();
        engine.frame(1.0 / 60);
        state.ResumeTiming();
        engine.backend().present(engine);
    }
    QualitySettings::reset();
    // The rate divides by the timed part alone, so it tells how often present could run in a
    // second, not the frame rate of a whole game loop.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Arguments: troops, shadows on (1) or off (0), quality level (-1: the
// default level as it stands; 0 to 3: Low, Medium, High, Ultra in full).
BENCHMARK(BM_RenderBattle)
    ->Args({200, 1, -1})
    ->Args({1000, 1, -1})
    ->Args({4000, 1, -1})
    ->Args({1000, 0, -1})
    ->Args({1000, 1, 0})
    ->Args({1000, 1, 1})
    ->Args({1000, 1, 2})
    ->Args({1000, 1, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

#endif

}  // namespace
}  // namespace bf
