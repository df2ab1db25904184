#pragma once
// The battle tests' world: a headless engine at a fixed frame time, with
// helpers to place troops and castles from the real templates.
#include <gtest/gtest.h>

#include <string>

#include "battle/castle.h"
#include "battle/character.h"
#include "battle/character_manager.h"
#include "platform/anim/animator.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "tests/support/world.h"

namespace bf::test {

class Battle {
public:
    static constexpr double kDt = 0.02;

    Scene& scene() { return world.scene(); }
    Engine& engine() { return world.engine(); }
    void step(int frames = 1) { world.step(frames, kDt); }
    void run(double seconds) { world.run(seconds, kDt); }

    // A troop from its template, switched on as the battle manager's Play does.
    GameObject* troop(const std::string& name, Vec3 pos, Quat rot = Quat::identity()) {
        const Template* t = engine().templates().find(name);
        EXPECT_NE(t, nullptr) << "no template " << name;
        if (!t) return nullptr;
        GameObject* o = scene().spawn(*t, pos, rot);
        if (auto* c = o->get<Character>()) c->setEnabled(true);
        if (auto* a = o->get<Animator>()) a->setEnabled(true);
        return o;
    }
    static Character* unit(GameObject* o) { return o ? o->get<Character>() : nullptr; }

    // A bare castle made in code: no collider, no obstacle, no broken copy.
    GameObject* castle(const std::string& name, const std::string& tag, Vec3 pos, float lives = 100,
                       float size = 2.5f) {
        GameObject* o = world.object(name, pos);
        o->setTag(tag);
        auto* c = o->add<Castle>();
        c->lives = lives;
        c->size = size;
        world.wake(o);
        return o;
    }

    GameObject* manager() {
        GameObject* m = world.object("Manager");
        world.wake(m);
        return m;
    }

    Camera* camera(Vec3 pos, Vec3 lookAt) {
        GameObject* o = world.object("Main Camera", pos);
        o->setTag("MainCamera");
        o->lookAt(lookAt);
        auto* c = o->add<Camera>();
        world.wake(o);
        return c;
    }

    // A flat walkable battle ground centred on the origin, with the
    // navigation mesh baked over it (and over any obstacles placed so far).
    GameObject* ground(float size = 60) {
        GameObject* g = world.object("Battle ground");
        g->setTag("Battle ground");
        auto* gc = g->add<GroundCollider>();
        gc->size = {size, size};
        gc->cells = 30;
        world.wake(g);
        scene().nav().bake(scene());
        return g;
    }

    // A primary or secondary press this frame, at a screen point.
    void press(PointerButton b, Vec2 at) { world.press(b, at, kDt); }

    static size_t logLines(const std::string& text) {
        size_t n = 0;
        for (const auto& l : log::captured())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    World world;
};

class BattleTest : public ::testing::Test, public Battle {};

}  // namespace bf::test
