/*
 * Turns anchors, offsets and scales into screen pixel rectangles. screenRect climbs to the nearest
 * ancestor with a rectangle and recurses until it reaches a canvas viewport or the whole screen,
 * then rectIn places the element inside that. Nothing is cached here, so each call sees the
 * current fields, at the cost of walking the ancestors again.
 */
#include "platform/ui/ui_rect.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace bf {

void Canvas::fields(Fields& f) {
    f.field("referenceHeight", referenceHeight);
    f.field("sortOrder", sortOrder);
    // The viewport is exposed as two vectors, then rebuilt from them so that values read from data
    // take effect.
    Vec2 vpPos{viewport.x, viewport.y}, vpSize{viewport.w, viewport.h};
    f.field("viewportPosition", vpPos);
    f.field("viewportSize", vpSize);
    viewport = {vpPos.x, vpPos.y, vpSize.x, vpSize.y};
}

Rect Canvas::pixelRect() const {
    float w = static_cast<float>(engine().screenWidth());
    float h = static_cast<float>(engine().screenHeight());
    return {viewport.x * w, viewport.y * h, viewport.w * w, viewport.h * h};
}

float Canvas::scaleFactor() const {
    float h = static_cast<float>(engine().screenHeight());
    // A 1080 pixel screen with reference height 540 gives 2 pixels per unit; without a positive
    // reference height, one unit is one pixel.
    return referenceHeight > 0 ? h / referenceHeight : 1;
}

void UiRect::fields(Fields& f) {
    f.field("anchorMin", anchorMin);
    f.field("anchorMax", anchorMax);
    f.field("pivot", pivot);
    f.field("anchoredPosition", anchoredPosition);
    f.field("sizeDelta", sizeDelta);
    f.field("raycastTarget", raycastTarget);
}

Canvas* UiRect::canvas() const {
    // Starts at the object itself, so the nearest canvas wins when canvases are nested.
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = o->get<Canvas>()) return c;
    return nullptr;
}

bool UiRect::shown() const { return gameObject().activeInHierarchy() && canvas() != nullptr; }

Vec2 UiRect::screenUnitsPerCanvasUnit() const {
    Canvas* cv = canvas();
    float k = cv ? cv->scaleFactor() : 1;
    Vec2 inherited{1, 1};
    // Only ancestor scales count here; rectIn applies the element's own to its size. The walk ends
    // at the first ancestor without a UiRect, so scales above it are ignored.
    for (GameObject* a = gameObject().parent(); a; a = a->parent()) {
        if (!a->get<UiRect>()) break;
        inherited = {inherited.x * a->localScale().x, inherited.y * a->localScale().y};
    }
    return {k * inherited.x, k * inherited.y};
}

Rect UiRect::screenRect() const {
    // A canvas's own rectangle is its viewport, whatever its other fields say.
    if (Canvas* own = gameObject().get<Canvas>()) return own->pixelRect();
    // Parent rectangle: the next UiRect up, or the canvas's viewport.
    GameObject* p = gameObject().parent();
    UiRect* parentUi = nullptr;
    Canvas* parentCanvas = nullptr;
    for (; p; p = p->parent()) {
        // An ancestor holding both is taken as a UiRect, and its screenRect returns the canvas
        // viewport anyway.
        if ((parentUi = p->get<UiRect>())) break;
        if ((parentCanvas = p->get<Canvas>())) break;
    }
    Rect parentRect = parentUi       ? parentUi->screenRect()
                      : parentCanvas ? parentCanvas->pixelRect()
                                     : Rect{0, 0, static_cast<float>(engine().screenWidth()),
                                            static_cast<float>(engine().screenHeight())};
    return rectIn(parentRect, screenUnitsPerCanvasUnit());
}

Rect UiRect::rectIn(Rect parentRect, Vec2 perUnit) const {
    Vec2 aMin{parentRect.x + anchorMin.x * parentRect.w, parentRect.y + anchorMin.y * parentRect.h};
    Vec2 aMax{parentRect.x + anchorMax.x * parentRect.w, parentRect.y + anchorMax.y * parentRect.h};
    Vec3 s = gameObject().localScale();
    // sizeDelta adds to the anchor span, so with equal anchors it is the whole size.
    Vec2 size{(aMax.x - aMin.x) + sizeDelta.x * perUnit.x, (aMax.y - aMin.y) + sizeDelta.y * perUnit.y};
    Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x * perUnit.x,
                  aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y * perUnit.y};
    // Scaling after the pivot is placed keeps the pivot fixed. In a parent 800 wide at x 0, with
    // anchors and pivot 0.5, position 10, sizeDelta 100 and 2 pixels per unit, the pivot is at 420
    // and the left edge at 320; a scale of 0.5 moves that edge to 370.
    size = {size.x * s.x, size.y * s.y};
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

}  // namespace bf
