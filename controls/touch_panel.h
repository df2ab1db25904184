#pragma once
// What the single-player and the two-player touch panels share: the held
// direction buttons, the camera pan they drive, the move-mode button's image
// and the operations the panels' buttons are bound to.
#include <string>

#include "platform/engine/fields.h"
#include "platform/engine/object_ref.h"

namespace bf {

class GameObject;

namespace touch {

// The flag a direction button's text names: "right", "left", "up" or "down",
// compared exactly ("Up" names none); null for any other text.
bool* directionFlag(const std::string& direction, bool& moveRight, bool& moveLeft, bool& moveUp, bool& moveDown);

// The heights between which the single-player camera is panned.
struct HeightBand {
    float lowest, highest;
};

// Moves the camera by `step` along its own axes for each held direction:
// left, right, up, down, in that order. With a band, an up or down move
// first pulls a camera above or below it back to its edge, so the camera
// may end one step past the band.
void pan(GameObject& camera, float step, bool moveLeft, bool moveRight, bool moveUp, bool moveDown,
         const HeightBand* band = nullptr);

// Shows the move-mode image of the current mode on the move-mode button;
// false when the button is gone or has no Image.
bool showMoveMode(GameObject* button, bool moveOn, const SpriteRef& moveUnits, const SpriteRef& selectUnits);

// The panel's editor fields and the operations its buttons are bound to;
// both panels have them under the same names.
template <class Panel>
void panelFields(Fields& f, Panel& p) {
    f.field("moveUnits", p.moveUnits);
    f.field("selectUnits", p.selectUnits);
}

template <class Panel>
void panelOperations(Operations& ops, Panel& p) {
    ops.opString("moveCameraButtonDown", [&p](const std::string& d) { p.moveCameraButtonDown(d); });
    ops.opString("moveCameraButtonUp", [&p](const std::string& d) { p.moveCameraButtonUp(d); });
    ops.op("toggleDeployMode", [&p] { p.toggleDeployMode(); });
    ops.op("switchSelectionMode", [&p] { p.switchSelectionMode(); });
}

}  // namespace touch
}  // namespace bf
