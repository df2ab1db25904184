/*
 * Draws a small map of a level from the outline of its scene. awake finds the scene's path by
 * build index, reads the outline, scales the field to fit this object's rectangle and creates
 * child images for the field and the shapes on it. lookOf chooses each kind's sprite, colour and
 * smallest size, and shape builds the object. If the path, outline or rectangle is missing, no
 * children are created.
 */
#include "frontend/level_thumbnail.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "platform/engine/scene_outline.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {

struct Look {
    const char* sprite;
    Color color;
    float minSize;  // canvas units, so small things stay visible
};

Look lookOf(OutlineShape::Kind k) {
    using K = OutlineShape::Kind;
    switch (k) {
    case K::PlayerCastle: return {"castle", {0.35f, 0.6f, 1.0f, 1}, 22};
    case K::EnemyCastle: return {"castle", {1.0f, 0.4f, 0.32f, 1}, 22};
    case K::Gate: return {"", {0.55f, 0.2f, 0.15f, 1}, 5};
    case K::Spawn: return {"dot", {0.95f, 0.2f, 0.15f, 0.9f}, 7};
    case K::Rock: return {"rounded", {0.62f, 0.62f, 0.66f, 1}, 7};
    case K::Tree: return {"dot", {0.12f, 0.32f, 0.12f, 1}, 5};
    }
    // Reached by a kind without a case above, which then shows as a plain white mark of at least 4
    // units.
    return {"", {1, 1, 1, 1}, 4};
}

GameObject* shape(Scene& scene, GameObject* parent, const char* name, Vec2 center, Vec2 size, const Look& look) {
    GameObject* o = scene.create(name, parent);
    auto* r = o->add<UiRect>();
    r->raycastTarget = false;  // clicks go to the level button
    r->anchoredPosition = center;
    r->sizeDelta = size;
    auto* img = o->add<Image>();
    img->color = look.color;
    img->sprite.name = look.sprite;
    return o;
}

}  // namespace

void LevelThumbnail::awake() {
    const std::string path = engine().scenes().path(sceneIndex);
    if (path.empty()) {
        log::error("LevelThumbnail on '{}': no scene with build index {}", gameObject().name(), sceneIndex);
        return;
    }
    SceneOutline plan = readSceneOutline(path);
    if (!plan.ok) {
        log::error("LevelThumbnail on '{}': {}", gameObject().name(), plan.error);
        return;
    }
    UiRect* own = gameObject().get<UiRect>();
    // The smaller ratio lets both sides fit: a 100 by 50 field in a 200 by 200 rectangle gets
    // scale 2 and is drawn 200 by 100.
    if (!own) return;
    // Fit the field into the rectangle, keeping its shape.
    const float scale = std::min(own->sizeDelta.x / plan.fieldSize.x, own->sizeDelta.y / plan.fieldSize.y);
    // Positions are taken from the field's centre, which lands at 0, 0: with the centre at x 10
    // and scale 2, world x 35 becomes 50.
    auto place = [&](Vec2 world) {
        return Vec2{(world.x - plan.fieldCenter.x) * scale, (world.y - plan.fieldCenter.y) * scale};
    };
    Scene& s = scene();
    shape(s, &gameObject(), "Field", {0, 0}, {plan.fieldSize.x * scale, plan.fieldSize.y * scale},
          {"", plan.fieldColor, 0});
    // Trees and rocks under the castles, the castles on top.
    std::stable_sort(plan.shapes.begin(), plan.shapes.end(),
                     [](const OutlineShape& a, const OutlineShape& b) { return a.kind > b.kind; });
    // Larger kind values are created first, and the stable sort keeps the outline's order within a
    // kind.
    for (const OutlineShape& sh : plan.shapes) {
        // Only what lies on the field.
        Vec2 p = place(sh.position);
        // Only the centre is tested, so a shape near the edge may still reach past the field.
        if (std::abs(p.x) > plan.fieldSize.x * scale / 2 || std::abs(p.y) > plan.fieldSize.y * scale / 2) continue;
        Look look = lookOf(sh.kind);
        // Each side is raised separately: a gate of 10 by 1 at scale 2 would be 20 by 2 and is
        // drawn 20 by 5.
        Vec2 size{std::max(sh.size.x * scale, look.minSize), std::max(sh.size.y * scale, look.minSize)};
        shape(s, &gameObject(), "Shape", p, size, look);
        // Counts the shapes drawn, without the field background or those skipped above.
        ++shapes_;
    }
}

}  // namespace bf
