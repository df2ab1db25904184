#pragma once
// The two-player tests' world: the real two-player scene, headless at a
// fixed frame time, with both players joined, and helpers to click the
// field or a HUD element through one player's half of the screen.
#include <gtest/gtest.h>

#include <string>

#include "battle/castle.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"
#include "versus/character_manager_multiplayer.h"
#include "versus/character_multiplayer.h"
#include "versus/game_manager_multiplayer.h"
#include "versus/players.h"

namespace bf::test {

class Versus {
public:
    static constexpr double kDt = 0.02;
    static constexpr int kScene = 1;

    explicit Versus(bool bothPlayers = true, EngineConfig config = {}) : world(config) {
        EXPECT_TRUE(engine().loadSceneNow(kScene));
        for (auto* c : CharacterManagerMultiplayer::inScene(scene())) (c->host ? p1 : p2) = c;
        EXPECT_TRUE(p1 && p2) << "the scene has not two army commands";
        if (!bothPlayers && p2) p2->gameObject().setActive(false);
        step();
        // The connection screen covers both halves until it has faded out.
        if (bothPlayers) run(1.0);
    }

    Scene& scene() { return world.scene(); }
    Engine& engine() { return world.engine(); }
    void step(int frames = 1) { world.step(frames, kDt); }
    void run(double seconds) { world.run(seconds, kDt); }

    GameObject& player(int n) { return (n == 1 ? p1 : p2)->gameObject(); }
    CharacterManagerMultiplayer& command(int n) { return *(n == 1 ? p1 : p2); }
    GameManagerMultiplayer& match(int n) { return *player(n).get<GameManagerMultiplayer>(); }
    GameObject* hud(int n, const char* name) { return versus::hudObject(player(n), name); }

    // The screen point of a field point in player n's half.
    Vec2 screenPoint(int n, Vec3 world) {
        Vec3 s = versus::playerCamera(player(n))->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    // A press this frame at a screen point, released the next frame.
    void click(Vec2 at, PointerButton b = PointerButton::Primary) {
        world.press(b, at, kDt);
        step();
    }
    void clickField(int n, Vec3 point, PointerButton b = PointerButton::Primary) { click(screenPoint(n, point), b); }
    void clickHud(int n, const char* name) {
        GameObject* o = hud(n, name);
        ASSERT_NE(o, nullptr) << name;
        click(o->get<UiRect>()->screenRect().center());
    }
    void pressKey(const std::string& key) {
        Input& in = engine().input();
        in.beginFrame();
        in.setKey(key, true);
        step();
        in.beginFrame();
        in.setKey(key, false);
    }

    // A unit of player n's army at a field point, deployed by its army command.
    CharacterMultiplayer* unit(int n, Vec3 at, int type = 0) {
        GameObject* o = command(n).deployTroop(at, type);
        return o ? o->get<CharacterMultiplayer>() : nullptr;
    }
    Castle* castle(int owner, const char* number) {
        for (GameObject* o : scene().findWithTag(owner == 1 ? "Player 1 castle" : "Player 2 castle"))
            if (o->name() == number) return o->get<Castle>();
        return nullptr;
    }

    World world;
    CharacterManagerMultiplayer* p1 = nullptr;
    CharacterManagerMultiplayer* p2 = nullptr;
};

}  // namespace bf::test
