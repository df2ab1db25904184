#include "controls/mobile_multiplayer.h"

#include "controls/cam_controller.h"
#include "frontend/settings.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/ui/image.h"
#include "versus/character_manager_multiplayer.h"
#include "versus/game_manager_multiplayer.h"
#include "versus/players.h"

namespace bf {

namespace {

void missing(const std::string& what) { log::once("MobileMultiplayer: " + what, "MobileMultiplayer: {}", what); }

bool shown(const ObjectRef& r) {
    GameObject* o = r.get();
    return o && o->activeInHierarchy();
}

}  // namespace

void MobileMultiplayer::fields(Fields& f) {
    f.field("moveUnits", moveUnits);
    f.field("selectUnits", selectUnits);
}

void MobileMultiplayer::operations(Operations& ops) {
    ops.opString("moveCameraButtonDown", [this](const std::string& d) { moveCameraButtonDown(d); });
    ops.opString("moveCameraButtonUp", [this](const std::string& d) { moveCameraButtonUp(d); });
    ops.op("toggleDeployMode", [this] { toggleDeployMode(); });
    ops.op("switchSelectionMode", [this] { switchSelectionMode(); });
}

CharacterManagerMultiplayer* MobileMultiplayer::command() const {
    return versus::playerOf(gameObject()).get<CharacterManagerMultiplayer>();
}

void MobileMultiplayer::start() {
    GameObject& player = versus::playerOf(gameObject());
    switchSelectionModeButton = versus::hudObject(player, "Switch selection mode button");
    buttons = versus::hudObject(player, "Buttons");
}

void MobileMultiplayer::update() {
    GameObject* group = buttons.get();
    if (!group) return missing("no object named \"Buttons\" in the player's HUD");
    if (GameManagerMultiplayer::count(scene()) != 2) {
        group->setActive(false);
        return;
    }
    if (camEnabled) {
        if (Camera* camera = versus::playerCamera(versus::playerOf(gameObject()))) {
            GameObject& cam = camera->gameObject();
            const float step = CamController::movespeed * engine().time().deltaTime;
            if (moveLeft) cam.translate({-step, 0, 0});
            if (moveRight) cam.translate({step, 0, 0});
            if (moveUp) cam.translate({0, step, 0});
            if (moveDown) cam.translate({0, -step, 0});
        }
    }
    group->setActive(!GameManagerMultiplayer::battleEnded && !shown(Settings::settingsMenu));
    GameObject* modeButton = switchSelectionModeButton.get();
    if (!modeButton) return missing("no object named \"Switch selection mode button\" in the player's HUD");
    CharacterManagerMultiplayer* c = command();
    modeButton->setActive(c && c->selectionMode);
}

bool* MobileMultiplayer::directionFlag(const std::string& direction) {
    if (direction == "right") return &moveRight;
    if (direction == "left") return &moveLeft;
    if (direction == "up") return &moveUp;
    if (direction == "down") return &moveDown;
    return nullptr;
}

void MobileMultiplayer::moveCameraButtonDown(const std::string& direction) {
    if (bool* flag = directionFlag(direction)) *flag = true;
}

void MobileMultiplayer::moveCameraButtonUp(const std::string& direction) {
    if (bool* flag = directionFlag(direction)) *flag = false;
}

void MobileMultiplayer::toggleDeployMode() {
    deployMode = !deployMode;
    GameObject* deployButton = versus::hudObject(versus::playerOf(gameObject()), "Deploy units button");
    Image* image = deployButton ? deployButton->get<Image>() : nullptr;
    if (image) image->color = deployMode ? Color{1, 0, 0, 1} : Color{1, 1, 1, 1};
    else missing("no \"Deploy units button\" with an Image in the player's HUD");
    // Deploy and selection mode exclude each other: this switches selection off.
    if (deployMode)
        if (CharacterManagerMultiplayer* c = command(); c && c->selectionMode) c->selectCharacters();
    camEnabled = !deployMode;
}

void MobileMultiplayer::switchSelectionMode() {
    selectionModeMove = !selectionModeMove;
    GameObject* modeButton = switchSelectionModeButton.get();
    Image* image = modeButton ? modeButton->get<Image>() : nullptr;
    if (!image) return missing("the move-mode button has no Image");
    image->sprite = selectionModeMove ? moveUnits : selectUnits;
}

}  // namespace bf
