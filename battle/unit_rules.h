#pragma once
// Rules the single-player and the two-player troops and army commands share:
// whom a unit fights, which castle it marches on, where the pointer points
// on the field, who the bomb kills and whom a selection drag takes in.
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

class Camera;
class TagGrid;
class GameObject;
class Scene;
struct RaycastHit;

namespace rules {

// A live target this close is kept even when a nearer enemy shows up, so
// that units do not flip between two foes standing side by side.
constexpr float kKeepTargetDistance = 2.0f;

// The nearest object tagged `tag` (strictly nearer wins: the earlier of two
// equally near ones); null when there is none.
GameObject* nearestWithTag(Scene& scene, std::string_view tag, Vec3 from);
// The foe a unit at `from` fights among those tagged `attackTag`: the held
// one while within kKeepTargetDistance, else the first one in scene order
// within it, else the nearest. `held` when there are no foes at all.
GameObject* chooseTarget(Scene& scene, std::string_view attackTag, Vec3 from, GameObject* held);
// The same choice on the foes' grid: the foe's index in the grid, or -1 to
// keep the held target (also when there are no foes). A unit holding one
// gives its position.
int chooseTargetIndex(const TagGrid& foes, Vec3 from, bool holding, Vec3 heldPosition);
// Casts the ray from `camera` through a pointer position (pixels, origin
// bottom left) against every collider; true with `hit` filled on a hit.
bool pointerHit(Scene& scene, const Camera& camera, Vec2 pointer, RaycastHit& hit);
// The objects tagged `tag` no farther than `reach` from `point`.
std::vector<GameObject*> withinReach(Scene& scene, std::string_view tag, Vec3 point, float reach);
// The selection rectangle between two pointer positions (pixels, origin
// bottom left) in GUI coordinates (origin top left).
Rect dragRect(Vec2 down, Vec2 last, float screenHeight);
// The object's screen point, seen by `camera`, lies in the GUI rectangle:
// left and top edges count, right and bottom do not.
bool inDragRect(const Rect& guiRect, const Camera& camera, Vec3 world, float screenHeight);

}  // namespace rules
}  // namespace bf
