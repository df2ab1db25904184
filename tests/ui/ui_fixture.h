#pragma once
// A headless world with one canvas (1 canvas unit = 1 pixel on the 1280x720
// test screen), UI elements placed by pixel rectangles, a pointer to tap
// and drag with, and a behaviour that records the operations bound to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/ui/binding.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf::test {

class Calls : public Behaviour {
    BF_BEHAVIOUR(Calls)
public:
    std::vector<std::string> log;
    void operations(Operations& ops) override {
        ops.op("hit", [this] { log.push_back("hit"); });
        ops.opInt("choose", [this](int i) { log.push_back("choose " + std::to_string(i)); });
    }
};

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        canvas = world.object("Canvas");
        canvas->add<Canvas>();
        GameObject* target = world.object("Target");
        calls = target->add<Calls>();
        world.wake(target);
    }

    // An element with a UiRect covering the pixel rectangle (origin bottom
    // left) inside its parent; not awake yet: wake() the tree when built.
    GameObject* element(const std::string& name, Rect r, GameObject* parent = nullptr) {
        GameObject* o = scene().create(name, parent ? parent : canvas);
        auto* ui = o->add<UiRect>();
        ui->anchorMin = ui->anchorMax = ui->pivot = {0, 0};
        Rect pr = parent && parent->get<UiRect>() ? parent->get<UiRect>()->screenRect() : Rect{0, 0, 1280, 720};
        ui->anchoredPosition = {r.x - pr.x, r.y - pr.y};
        ui->sizeDelta = {r.w, r.h};
        return o;
    }
    void wake(GameObject* o) { world.wake(o); }

    Binding bind(const std::string& op, const std::string& argType = "none") {
        Binding b;
        b.target = &calls->gameObject();
        b.component = "Calls";
        b.op = op;
        b.argType = argType;
        return b;
    }

    // One frame with the pointer at p and the primary button as given.
    void frame(Vec2 p, bool down) {
        Input& in = world.engine().input();
        in.setPointer(p);
        in.setButton(PointerButton::Primary, down);
        world.step();
        in.beginFrame();
    }
    void tap(Vec2 p) {
        frame(p, true);
        frame(p, false);
    }
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        frame(from, true);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            frame({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, true);
        }
        frame(to, false);
    }

    Scene& scene() { return world.scene(); }

    World world;  // mutes stderr and clears the log
    GameObject* canvas = nullptr;
    Calls* calls = nullptr;
};

}  // namespace bf::test
