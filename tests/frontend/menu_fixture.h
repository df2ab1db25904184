#pragma once
// The real menu scenes, headless: a world that loads a scene by build
// index, taps UI elements by name and keys, and records the Android plugin
// calls when a test installs the fake bridge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/fake_bridge.h"
#include "tests/support/world.h"

namespace bf::test {

class MenuWorld : public ::testing::Test {
protected:
    ~MenuWorld() override { AndroidBridge::install(nullptr); }
    void useBridge(bool android) { AndroidBridge::install(std::make_unique<FakeBridge>(android, &calls)); }
    Engine& engine() { return world.engine(); }
    Scene& scene() { return world.scene(); }
    GameObject* find(const std::string& name) {
        GameObject* o = scene().find(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    void load(int index) {
        ASSERT_TRUE(engine().loadSceneNow(index));
        world.step();
    }
    void frame(Vec2 p, bool down) {
        Input& in = engine().input();
        in.setPointer(p);
        in.setButton(PointerButton::Primary, down);
        world.step();
        in.beginFrame();
    }
    Vec2 centre(const std::string& name) {
        GameObject* o = find(name);
        if (!o) return {};
        Rect r = o->get<UiRect>()->screenRect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void tap(const std::string& name) {
        Vec2 p = centre(name);
        frame(p, true);
        frame(p, false);
    }
    void key(const std::string& name) {
        Input& in = engine().input();
        in.setKey(name, true);
        world.step();
        in.beginFrame();
        in.setKey(name, false);
        world.step();
        in.beginFrame();
    }

    World world;
    std::vector<std::string> calls;
};

}  // namespace bf::test
