#include "controls/mobile.h"

#include "battle/character_manager.h"
#include "battle/manager.h"
#include "controls/cam_controller.h"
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
constexpr float kHighest = 40;
constexpr float kLowest = 19;

bool shown(const ObjectRef& r) {
    GameObject* o = r.get();
    return o && o->activeInHierarchy();
}

void missing(const std::string& what) {
    log::once("Mobile: " + what, "Mobile: {}", what);
}

}  // namespace

void Mobile::fields(Fields& f) {
    f.field("moveUnits", moveUnits);
    f.field("selectUnits", selectUnits);
}

void Mobile::operations(Operations& ops) {
    ops.opString("moveCameraButtonDown", [this](const std::string& d) { moveCameraButtonDown(d); });
    ops.opString("moveCameraButtonUp", [this](const std::string& d) { moveCameraButtonUp(d); });
    ops.op("toggleDeployMode", [this] { toggleDeployMode(); });
    ops.op("switchSelectionMode", [this] { switchSelectionMode(); });
}

void Mobile::start() {
    // Both must be shown when the scene starts: searches see only active objects.
    switchSelectionModeButton = scene().find("Switch selection mode button");
    buttons = scene().find("Buttons");
    deployMode = false;
}

void Mobile::update() {
    if (camEnabled) {
        Camera* camera = Camera::main(scene());
        if (!camera) return missing("no main camera to move");
        GameObject& cam = camera->gameObject();
        const float step = CamController::movespeed * engine().time().deltaTime;
        if (moveLeft) cam.translate({-step, 0, 0});
        if (moveRight) cam.translate({step, 0, 0});
        // The limits act before the move, so the camera may end one step past
        // them and is pulled back by the next step the same way.
        if (moveUp) {
            Vec3 p = cam.position();
            if (p.y > kHighest) cam.setPosition({p.x, kHighest, p.z});
            cam.translate({0, step, 0});
        }
        if (moveDown) {
            Vec3 p = cam.position();
            if (p.y < kLowest) cam.setPosition({p.x, kLowest, p.z});
            cam.translate({0, -step, 0});
        }
    }

    GameObject* group = buttons.get();
    if (!group) return missing("no object named \"Buttons\"");
    bool hide = shown(Manager::StartMenu) || Manager::victory || Manager::gameOver || shown(Settings::settingsMenu);
    group->setActive(!hide);

    GameObject* modeButton = switchSelectionModeButton.get();
    if (!modeButton) return missing("no object named \"Switch selection mode button\"");
    modeButton->setActive(CharacterManager::selectionMode);
}

bool* Mobile::directionFlag(const std::string& direction) {
    if (direction == "right") return &moveRight;
    if (direction == "left") return &moveLeft;
    if (direction == "up") return &moveUp;
    if (direction == "down") return &moveDown;
    return nullptr;
}

void Mobile::moveCameraButtonDown(const std::string& direction) {
    if (bool* flag = directionFlag(direction)) *flag = true;
}

void Mobile::moveCameraButtonUp(const std::string& direction) {
    if (bool* flag = directionFlag(direction)) *flag = false;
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
    selectionModeMove = !selectionModeMove;
    GameObject* modeButton = switchSelectionModeButton.get();
    Image* image = modeButton ? modeButton->get<Image>() : nullptr;
    if (!image) return missing("the move-mode button has no Image");
    image->sprite = selectionModeMove ? moveUnits : selectUnits;
}

}  // namespace bf
