#include "battle/army_command.h"

#include "battle/unit_rules.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/render/light.h"
#include "platform/ui/button.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"

namespace bf::army {

namespace {

constexpr Color kCharging{1, 0, 0, 1};
constexpr Color kCharged{0, 1, 1, 1};
constexpr float kAimingHeight = 75;  // the aiming light shines down from here
constexpr double kGoldWarningSeconds = 2;

}  // namespace

void chargeBomb(float& bombProgress, float dt, float bombLoadingSpeed, Image& bar, Button& bombButton) {
    if (bombProgress >= 1) {
        bombProgress = 1;
        bar.color = kCharged;
        bombButton.interactable = true;
    } else {
        bombProgress += dt * bombLoadingSpeed;
        bar.color = kCharging;
        bombButton.interactable = false;
    }
    bar.setFillAmount(bombProgress);
}

void aimBomb(GameObject& marker, Vec3 point, float bombRange) {
    marker.setPosition({point.x, kAimingHeight, point.z});
    if (Light* light = marker.getInChildren<Light>(true)) light->spotAngle = bombRange;
    marker.setActive(true);
}

void followDrag(bool begin, Vec2 pointer, bool released, Vec2& mouseDownPos, Vec2& mouseLastPos, bool& visible,
                bool& isDown) {
    if (begin) {
        mouseDownPos = pointer;
        visible = isDown = true;
    }
    if (isDown) {
        mouseLastPos = pointer;
        if (released) visible = isDown = false;
    }
}

std::vector<GameObject*> drawSelectionBox(Engine& engine, const Camera* camera, Vec2 mouseDownPos, Vec2 mouseLastPos,
                                          const GuiStyle& style, const std::vector<ObjectRef>& units) {
    const float screenHeight = static_cast<float>(engine.screenHeight());
    // GUI coordinates: origin at the top left.
    const Rect rect = rules::dragRect(mouseDownPos, mouseLastPos, screenHeight);
    engine.gui().box(rect, "", style);
    std::vector<GameObject*> inside;
    if (!camera) return inside;
    // Left and top edges count, right and bottom do not.
    for (const ObjectRef& u : units)
        if (GameObject* o = u.get(); o && rules::inDragRect(rect, *camera, o->position(), screenHeight))
            inside.push_back(o);
    return inside;
}

Sequence flashWarning(ObjectRef warning, double seconds) {
    // The coroutine is a lambda's, not this function's: clang's check of
    // function types cannot build a free coroutine. It captures nothing, so
    // the frame holds all it uses.
    return [](ObjectRef warning, double seconds) -> Sequence {
        GameObject* w = warning.get();
        if (!w) co_return;
        w->setActive(true);
        co_await wait(seconds);
        if (GameObject* again = warning.get()) again->setActive(false);
    }(warning, seconds);
}

Sequence goldWarning(ObjectRef warning) {
    GameObject* w = warning.get();
    if (!w || w->activeSelf()) return {};  // a shown warning is not restarted
    return flashWarning(warning, kGoldWarningSeconds);
}

}  // namespace bf::army
