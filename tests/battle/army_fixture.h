#pragma once
// The army command on a small field: a camera straight above the origin, a
// ground tagged "Battle ground", a rock that is not, the HUD the command
// finds by name, and two troop types (cost 50: damage 10, lives 100; cost
// 80: damage 2.5, lives 60.5 on a child). Start gold 100, bomb charged in
// one second, BombRange 20.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "battle/character.h"
#include "battle/character_manager.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/headless/headless_backend.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf::test {

class Army {
public:
    // `beforeStart` may change the command's editor fields before its start step.
    explicit Army(const std::function<void(CharacterManager&)>& beforeStart = {}) {
        TemplateLibrary& t = w.engine().templates();
        for (const char* s : {"Soldier icon", "Archer icon", "Cursor", "Cursor select"})
            if (!t.hasSprite(s)) t.addSprite(s);
        if (!t.hasSound("spawn")) t.addSound("spawn");
        loaded = w.engine().loadSceneFile(std::string(BF_TEST_FIXTURES) + "/army/army.json");
        for (const std::string& line : log::captured())
            if (line.find("army.json") != std::string::npos) loadErrors += line + "\n";
        GameObject* manager = w.scene().find("Manager");
        command = manager ? manager->get<CharacterManager>() : nullptr;
        if (command && beforeStart) beforeStart(*command);
        w.step();
    }

    GameObject* find(const char* name) { return w.scene().find(name); }
    Camera& camera() { return *Camera::main(w.scene()); }
    Vec2 screenOf(Vec3 world) {
        Vec3 p = camera().worldToScreenPoint(world);
        return {p.x, p.y};
    }
    Rect rectOf(GameObject* o) { return o->get<UiRect>()->screenRect(); }
    // Where the ray through a screen point meets a collider.
    RaycastHit hitAt(Vec2 screen) {
        Ray r = camera().screenPointToRay(screen);
        RaycastHit hit;
        w.scene().physics().raycast(r.origin, r.direction, hit);
        return hit;
    }

    // One frame with the pointer at p and the primary button as given.
    void frame(Vec2 p, bool down) {
        Input& in = w.engine().input();
        in.setPointer(p);
        in.setButton(PointerButton::Primary, down);
        w.step();
        in.beginFrame();
    }
    void tap(Vec2 p) {
        frame(p, true);
        frame(p, false);
    }
    void pressKey(const char* key) {
        Input& in = w.engine().input();
        in.setKey(key, true);
        w.step();
        in.beginFrame();
        in.setKey(key, false);
        w.step();
        in.beginFrame();
    }

    // A unit with a Character (inert: it lacks the parts a real troop has).
    Character* unit(const char* name, const char* tag, Vec3 pos) {
        GameObject* o = w.object(name, pos);
        o->setTag(tag);
        auto* c = o->add<Character>();
        w.wake(o);
        return c;
    }

    size_t placedTroops() {
        GameObject* parent = find("Characters");
        return parent ? parent->children().size() : 0;
    }
    int spawned(const char* templateName) {
        auto& counts = w.scene().spawnedCounts();
        auto it = counts.find(templateName);
        return it == counts.end() ? 0 : it->second;
    }
    int played(const char* clip) {
        auto& p = static_cast<HeadlessBackend&>(w.engine().backend()).played();
        auto it = p.find(clip);
        return it == p.end() ? 0 : it->second;
    }
    const std::string& cursor() { return static_cast<HeadlessBackend&>(w.engine().backend()).cursor(); }

    World w;
    bool loaded = false;
    std::string loadErrors;
    CharacterManager* command = nullptr;
    // The screen centre looks straight down at the origin of the ground.
    Vec2 centre{640, 360};
};

}  // namespace bf::test
