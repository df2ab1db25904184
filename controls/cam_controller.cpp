#include "controls/cam_controller.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/input_view.h"
#include "platform/engine/process_values.h"
#include "platform/engine/scene.h"
#include "shared/names.h"
#include "versus/players.h"

namespace bf {

float CamController::movespeed = 0;
float CamController::zoomSpeed = 0;
float CamController::mouseSensitivity = 0;
float CamController::clampAngle = 0;

void CamController::declareValues() {
    values::declare("CamController.movespeed", movespeed, 0.0f);
    values::declare("CamController.zoomSpeed", zoomSpeed, 0.0f);
    values::declare("CamController.mouseSensitivity", mouseSensitivity, 0.0f);
    values::declare("CamController.clampAngle", clampAngle, 0.0f);
}

void CamController::fields(Fields& f) {
    f.field("multiplayer", multiplayer);
    f.field("minHeight", minHeight);
    f.field("maxHeight", maxHeight);
}

void CamController::start() {
    // Read relative to the parent, each in 0..360; nothing is applied until
    // the first turn, which writes the world rotation.
    Vec3 e = gameObject().localEulerAngles();
    rotationX = e.x;
    rotationY = e.y;
    // The second player's camera sits on the far side and looks back.
    if (multiplayer && gameObject().position().x < 0) rotationY += 180;
}

void CamController::update() {
    if (scene().find(names::kMobile) || scene().find(names::kMobileMultiplayer)) return;
    PcCamera();
}

void CamController::PcCamera() {
    // On a split screen each player's camera answers to that player's keys and half.
    const InputView in = multiplayer ? versus::playerInput(versus::playerOf(gameObject())) : InputView(engine().input());
    const float t = engine().time().deltaTime;
    GameObject& cam = gameObject();
    const Vec3 start = cam.position();
    if (in.key("a")) cam.translate({-movespeed * t, 0, 0});
    if (in.key("d")) cam.translate({movespeed * t, 0, 0});
    if (in.key("w")) cam.translate({0, movespeed * t, 0});
    if (in.key("s")) cam.translate({0, -movespeed * t, 0});
    if (in.button(PointerButton::Middle)) rotateCamera(in.axis("Mouse X"), -in.axis("Mouse Y"));
    keepHeight(start);
    const Vec3 beforeZoom = cam.position();
    cam.translate({0, 0, in.axis("Mouse ScrollWheel") * t * zoomSpeed});
    keepHeight(beforeZoom);
}

// A move that would leave the height band is cut short where it crosses the
// band's edge, so a zoom stops on its line of sight instead of sliding
// sideways. A camera placed outside the band is left there; it may only move
// toward the band.
void CamController::keepHeight(Vec3 from) {
    GameObject& cam = gameObject();
    const Vec3 to = cam.position();
    const float limit = to.y < minHeight ? minHeight : to.y > maxHeight ? maxHeight : to.y;
    if (limit == to.y) return;
    const bool fromInside = from.y >= minHeight && from.y <= maxHeight;
    if (!fromInside) {
        if (std::abs(to.y - limit) > std::abs(from.y - limit)) cam.setPosition(from);
        return;
    }
    Vec3 p = from + (to - from) * ((limit - from.y) / (to.y - from.y));
    p.y = limit;
    cam.setPosition(p);
}

void CamController::rotateCamera(float mouseX, float mouseY) {
    const float t = engine().time().deltaTime;
    rotationY += mouseSensitivity * mouseX * t;
    rotationX += mouseSensitivity * mouseY * t;
    rotationX = clampf(rotationX, -clampAngle, clampAngle);
    gameObject().setRotation(Quat::euler(rotationX, rotationY, 0));
}

}  // namespace bf
