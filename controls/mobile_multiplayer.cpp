/*
 * Runs one player's touch panel in the two-player battle. Each lookup starts from the player that
 * owns this object, so the camera, HUD buttons and army command reached are that player's own.
 * Direction buttons set flags that update turns into panning, but only while exactly two players
 * are present. The mode flags are instance members, and deploy mode turns off both panning and
 * selection mode.
 */
#include "controls/mobile_multiplayer.h"

#include "controls/cam_controller.h"
#include "controls/touch_panel.h"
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

void MobileMultiplayer::fields(Fields& f) { touch::panelFields(f, *this); }

void MobileMultiplayer::operations(Operations& ops) { touch::panelOperations(ops, *this); }

// Looked up anew on each call and null when the player has no such component, so callers test the
// result.
CharacterManagerMultiplayer* MobileMultiplayer::command() const {
    return versus::playerOf(gameObject()).get<CharacterManagerMultiplayer>();
}

void MobileMultiplayer::start() {
    GameObject& player = versus::playerOf(gameObject());
    // Both objects are looked up in this player's HUD, since the other half has objects with the
    // same names.
    switchSelectionModeButton = versus::hudObject(player, "Switch selection mode button");
    buttons = versus::hudObject(player, "Buttons");
}

void MobileMultiplayer::update() {
    GameObject* group = buttons.get();
    if (!group) return missing("no object named \"Buttons\" in the player's HUD");
    // With any other count the group is hidden and the rest of update is skipped, so held
    // directions move nothing while a player is absent.
    if (GameManagerMultiplayer::count(scene()) != 2) {
        group->setActive(false);
        return;
    }
    if (camEnabled) {
        // No height limits here: each player pans its own camera freely.
        if (Camera* camera = versus::playerCamera(versus::playerOf(gameObject()))) {
            // Scaling by the frame time keeps the speed the same at any frame rate: 20 units per
            // second over 0.02 seconds is a step of 0.4.
            const float step = CamController::movespeed * engine().time().deltaTime;
            touch::pan(camera->gameObject(), step, moveLeft, moveRight, moveUp, moveDown);
        }
    }
    group->setActive(!GameManagerMultiplayer::battleEnded && !shown(Settings::settingsMenu));
    GameObject* modeButton = switchSelectionModeButton.get();
    if (!modeButton) return missing("no object named \"Switch selection mode button\" in the player's HUD");
    CharacterManagerMultiplayer* c = command();
    // Without an army command the button is hidden, just as it is outside selection mode.
    modeButton->setActive(c && c->selectionMode);
}

void MobileMultiplayer::moveCameraButtonDown(const std::string& direction) {
    if (bool* flag = touch::directionFlag(direction, moveRight, moveLeft, moveUp, moveDown)) *flag = true;
}

void MobileMultiplayer::moveCameraButtonUp(const std::string& direction) {
    if (bool* flag = touch::directionFlag(direction, moveRight, moveLeft, moveUp, moveDown)) *flag = false;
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
    // Derived from deployMode instead of toggled, so the two flags cannot drift apart. This runs
    // even if the button or its image was not found.
    camEnabled = !deployMode;
}

void MobileMultiplayer::switchSelectionMode() {
    selectionModeMove = !selectionModeMove;
    if (!touch::showMoveMode(switchSelectionModeButton.get(), selectionModeMove, moveUnits, selectUnits))
        missing("the move-mode button has no Image");
}

}  // namespace bf
