#pragma once
// What the single-player and the two-player army commands share: the
// bomb's charge and aiming marker, the selection drag and its rectangle,
// and the warnings shown for a while.
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"
#include "platform/engine/sequence.h"

namespace bf {

class Button;
class Camera;
class Engine;
class GameObject;
class Image;

namespace army {

// The bomb's charge, once a frame: below 1 it grows by dt x speed, the bar
// is red and the bomb button ignores clicks; at 1 it stays 1, the bar turns
// cyan and the button works. The bar's fill shows the charge.
void chargeBomb(float& bombProgress, float dt, float bombLoadingSpeed, Image& bar, Button& bombButton);

// Shows the aiming marker over the spot under the pointer; its light (if
// any) shines down from high above with the bomb's range as cone angle.
void aimBomb(GameObject& marker, Vec3 point, float bombRange);

// The selection drag, once a frame: `begin` starts one at the pointer; a
// drag under way follows the pointer and ends when the button is released.
void followDrag(bool begin, Vec2 pointer, bool released, Vec2& mouseDownPos, Vec2& mouseLastPos, bool& visible,
                bool& isDown);

// Draws the selection rectangle between the drag's two pointer positions
// and returns the live units whose screen point, seen by `camera`, lies in
// it (none without a camera). Selecting them is the caller's.
std::vector<GameObject*> drawSelectionBox(Engine& engine, const Camera* camera, Vec2 mouseDownPos, Vec2 mouseLastPos,
                                          const GuiStyle& style, const std::vector<ObjectRef>& units);

// Shows `warning` for `seconds` of game time, then hides it; a second one
// started meanwhile runs beside it.
Sequence flashWarning(ObjectRef warning, double seconds);

// The gold warning: shown for 2 seconds, and not restarted while shown.
Sequence goldWarning(ObjectRef warning);

}  // namespace army
}  // namespace bf
