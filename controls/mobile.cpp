/*
 * Turns presses on the single-player touch panel into camera movement and mode changes. A
 * direction button only sets or clears a flag; update reads the flags each frame, pans the main
 * camera while camEnabled is on, then shows or hides the buttons. The modes are static, so they
 * belong to the class and not to one panel object. Entering deploy mode stops panning and ends
 * selection mode.
 */
#include "controls/mobile.h"

#include "battle/character_manager.h"
#include "battle/manager.h"
#include "controls/cam_controller.h"
#include "controls/touch_panel.h"
#include "frontend/settings.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/ui/image.h"
#include "shared/names.h"

namespace bf {

namespace {

// The camera keeps between these heights while panned up or down.
constexpr touch::HeightBand kHeights{19, 40};

// An unset reference counts as hidden, and so does an object whose parent is inactive.
bool shown(const ObjectRef& r) {
    GameObject* o = r.get();
    return o && o->activeInHierarchy();
}

// The text is also the once-key, so a fault met every frame in update is logged a single time.
void missing(const std::string& what) {
    log::once("Mobile: " + what, "Mobile: {}", what);
}

}  // namespace

void Mobile::fields(Fields& f) { touch::panelFields(f, *this); }

void Mobile::operations(Operations& ops) { touch::panelOperations(ops, *this); }

void Mobile::start() {
    // Both must be shown when the scene starts: searches see only active objects.
    switchSelectionModeButton = scene().find("Switch selection mode button");
    buttons = scene().find("Buttons");
    // A static keeps its value when a panel object goes away, so each battle's panel has to clear
    // it.
    deployMode = false;
}

void Mobile::update() {
    if (camEnabled) {
        Camera* camera = Camera::main(scene());
        if (!camera) return missing("no main camera to move");
        const float step = CamController::movespeed * engine().time().deltaTime;
        touch::pan(camera->gameObject(), step, moveLeft, moveRight, moveUp, moveDown, &kHeights);
    }

    // The reference kept from start still reaches the group after it is hidden, when a search by
    // name would not.
    GameObject* group = buttons.get();
    if (!group) return missing("no object named \"Buttons\"");
    bool hide = shown(Manager::StartMenu) || Manager::victory || Manager::gameOver || shown(Settings::settingsMenu);
    group->setActive(!hide);

    GameObject* modeButton = switchSelectionModeButton.get();
    if (!modeButton) return missing("no object named \"Switch selection mode button\"");
    modeButton->setActive(CharacterManager::selectionMode);
}

void Mobile::moveCameraButtonDown(const std::string& direction) {
    // The flag stays set until the matching release, which keeps the camera moving while the
    // button is held.
    if (bool* flag = touch::directionFlag(direction, moveRight, moveLeft, moveUp, moveDown)) *flag = true;
}

void Mobile::moveCameraButtonUp(const std::string& direction) {
    if (bool* flag = touch::directionFlag(direction, moveRight, moveLeft, moveUp, moveDown)) *flag = false;
}

void Mobile::toggleDeployMode() {
    deployMode = !deployMode;
    GameObject* deployButton = scene().find("Deploy units button");
    if (!deployButton) return missing("no object named \"Deploy units button\"");
    Image* image = deployButton->get<Image>();
    if (!image) return missing("\"Deploy units button\" has no Image");
    if (deployMode) {
        image->color = {0, 1, 1, 1};
        if (CharacterManager::selectionMode) {
            // Deploy and selection mode exclude each other; this switches selection off.
            GameObject* manager = scene().find(names::kManager);
            // The component is fetched by type name and its operation is called by name, through
            // the Behaviour base.
            Behaviour* command = manager ? manager->get(CharacterManager::kTypeName) : nullptr;
            if (!command) return missing("no CharacterManager on an object named \"Manager\"");
            command->call("selectCharacters");
        }
        camEnabled = false;
    } else {
        image->color = {1, 1, 1, 1};
        camEnabled = true;
    }
}

void Mobile::switchSelectionMode() {
    // The mode flips even if the image cannot be updated.
    selectionModeMove = !selectionModeMove;
    if (!touch::showMoveMode(switchSelectionModeButton.get(), selectionModeMove, moveUnits, selectUnits))
        missing("the move-mode button has no Image");
}

}  // namespace bf
