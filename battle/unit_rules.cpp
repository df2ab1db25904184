#include "battle/unit_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/tag_grid.h"
#include "platform/physics/physics_world.h"

namespace bf::rules {

GameObject* nearestWithTag(Scene& scene, std::string_view tag, Vec3 from) {
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (GameObject* o : scene.findWithTag(tag)) {  // everything the scene returns is live
        const float d = distance(from, o->position());
        if (d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

GameObject* chooseTarget(Scene& scene, std::string_view attackTag, Vec3 from, GameObject* held) {
    // Scanning the foes in scene order and taking each new nearest unless
    // the target held at that moment is within 2.0 comes down to: keep a
    // held target within 2.0; else the first foe in scene order within 2.0;
    // else the nearest (the first of equals). The grid answers that without
    // measuring every foe.
    const TagGrid& foes = scene.tagGrid(attackTag);
    const int pick = chooseTargetIndex(foes, from, held != nullptr, held ? held->position() : Vec3{});
    return pick >= 0 ? foes.object(pick) : held;
}

int chooseTargetIndex(const TagGrid& foes, Vec3 from, bool holding, Vec3 heldPosition) {
    if (foes.empty()) return -1;
    if (holding && distance(from, heldPosition) <= kKeepTargetDistance) return -1;
    const int pick = foes.firstWithin(from, kKeepTargetDistance);
    return pick >= 0 ? pick : foes.nearest(from);
}

bool pointerHit(Scene& scene, const Camera& camera, Vec2 pointer, RaycastHit& hit) {
    const Ray ray = camera.screenPointToRay(pointer);
    return scene.physics().raycast(ray.origin, ray.direction, hit) && hit.object;
}

std::vector<GameObject*> withinReach(Scene& scene, std::string_view tag, Vec3 point, float reach) {
    std::vector<GameObject*> out;
    for (GameObject* o : scene.findWithTag(tag))
        if (distance(o->position(), point) <= reach) out.push_back(o);
    return out;
}

Rect dragRect(Vec2 down, Vec2 last, float screenHeight) {
    return {std::min(down.x, last.x), screenHeight - std::max(down.y, last.y), std::fabs(down.x - last.x),
            std::fabs(down.y - last.y)};
}

bool inDragRect(const Rect& guiRect, const Camera& camera, Vec3 world, float screenHeight) {
    const Vec3 p = camera.worldToScreenPoint(world);
    return guiRect.contains({p.x, screenHeight - p.y});
}

}  // namespace bf::rules
