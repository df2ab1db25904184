#pragma once
// Level 1 as a player meets it, for the end-to-end tests: loaded, the mission
// panel closed, and the field clicked through the main camera.
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "tests/support/world.h"

namespace bf::test {

struct LevelOne {
    static constexpr double kDt = 0.05;

    LevelOne() {
        ok = w.engine().loadSceneNow(SceneList::kFirstLevel);
        w.step(2, kDt);
        if (GameObject* mission = w.scene().find("Mission")) mission->setActive(false);
        w.step(1, kDt);
    }
    // Click the field at a world point, as the player does: press, then release.
    void clickField(Vec3 p) {
        Input& in = w.engine().input();
        Vec3 s = Camera::main(w.scene())->worldToScreenPoint(p);
        in.setPointer({s.x, s.y});
        in.setButton(PointerButton::Primary, true);
        w.step(1, kDt);
        in.beginFrame();
        in.setButton(PointerButton::Primary, false);
        w.step(1, kDt);
        in.beginFrame();
    }
    std::vector<ObjectRef> placed() {
        std::vector<ObjectRef> out;
        if (GameObject* parent = w.scene().find("Characters"))
            for (GameObject* c : parent->children()) out.emplace_back(c);
        return out;
    }
    World w;
    bool ok = false;
};

}  // namespace bf::test
