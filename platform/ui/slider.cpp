/*
 * Keeps a value within its range and shows it through the fill and handle. The setters and pointer
 * drags all end in set, which constrains, stores, lays out and then notifies. Drags work in the
 * normalized 0..1 form that layout also uses. Layout runs only from set, so a direct write to
 * value is not drawn until the next call.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/ui_rect.h"

namespace bf {

void Slider::fields(Fields& f) {
    f.field("minValue", minValue);
    f.field("maxValue", maxValue);
    f.field("value", value);
    f.field("wholeNumbers", wholeNumbers);
    f.field("interactable", interactable);
    f.field("fillRect", fillRect);
    f.field("handleRect", handleRect);
    f.records("onValueChanged", onValueChanged);
}

void Slider::checkData(std::vector<std::string>& problems) const {
    checkBindings("onValueChanged", onValueChanged, problems);
}

void Slider::awake() {
    // A reference given in the data wins; the search by name is only a fallback. The first set
    // then draws the loaded value without telling listeners.
    if (!fillRect.live())
        if (GameObject* o = gameObject().findInChildren("Fill")) fillRect = o;
    if (!handleRect.live())
        if (GameObject* o = gameObject().findInChildren("Handle")) handleRect = o;
    set(value, false);
}

float Slider::constrain(float v) const {
    if (std::isnan(v)) v = minValue;
    // The limits are sorted first because minValue may be the larger one.
    v = clampf(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    // Ties to even, as the value rounding of the toolkit the scenes were made for.
    if (wholeNumbers) v = std::nearbyint(v);
    return v;
}

void Slider::set(float v, bool notify) {
    float nv = constrain(v);
    // Compared after constraining, so pushing past an end the slider already rests on notifies
    // nobody.
    bool changed = nv != value;
    value = nv;
    layout();
    if (!notify || !changed) return;
    notifyChanged(onValueChanged, listeners_, value);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::setMinValue(float v) {
    // Setting the value again applies the new limit: raising the minimum to 5 moves a value of 3
    // to 5 and notifies, while 7 stays silent.
    minValue = v;
    set(value, true);
}

void Slider::setMaxValue(float v) {
    maxValue = v;
    set(value, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero, so it counts as the left end.
    if (maxValue == minValue) return 0;
    // Also holds for a reversed range: from 10 to 0, a value of 7 gives -3 / -10 = 0.3.
    return clampf((constrain(value) - minValue) / (maxValue - minValue), 0, 1);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * clampf(t, 0, 1)); }

bool Slider::isInteractable() const { return interactable && CanvasGroup::interactableAt(gameObject()); }

void Slider::dragTo(Vec2 p) {
    if (!isInteractable()) return;
    UiRect* r = gameObject().get<UiRect>();
    if (!r) {
        log::once("slider-rect:" + gameObject().name(), "slider '{}' has no UiRect to drag on", gameObject().name());
        return;
    }
    Rect sr = r->screenRect();
    if (sr.w <= 0) return;
    setNormalizedValue((p.x - sr.x) / sr.w);
}

namespace {
// The search starts at the object itself, so a canvas on it counts too.
bool underCanvas(const GameObject& o) {
    for (const GameObject* a = &o; a; a = a->parent())
        if (a->get<Canvas>()) return true;
    return false;
}
}  // namespace

void Slider::layout() {
    float t = normalizedValue();
    if (GameObject* o = fillRect.get()) {
        if (UiRect* r = o->get<UiRect>()) {
            r->anchorMin.x = 0;
            r->anchorMax.x = t;
        }
        // A slider in the world (a unit's health bar) shows its value by the
        // fill mesh's width, kept flush with the bar's left end.
        if (MeshRenderer* m = o->get<MeshRenderer>(); m && !(underCanvas(*o))) {
            // Negative means not measured yet. The full size is taken only once, since later
            // layouts would read a mesh already shrunk.
            if (fullWidth_ < 0) {
                fullWidth_ = m->size.x;
                baseOffset_ = m->offset.x;
            }
            m->size.x = fullWidth_ * t;
            // Shrinking about the centre pulls in both ends, so the mesh moves left by half the
            // lost width. Full width 2 at t 0.25 gives width 0.5 and shift -0.75, leaving the left
            // end at -1.
            m->offset.x = baseOffset_ - fullWidth_ * (1 - t) * 0.5f;
        }
    }
    // Equal anchors move the handle without stretching it.
    if (GameObject* o = handleRect.get())
        if (UiRect* r = o->get<UiRect>()) r->anchorMin.x = r->anchorMax.x = t;
}

}  // namespace bf
