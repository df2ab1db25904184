/*
 * Keeps the scroll value and handle size within 0..1 and turns them into the handle's anchors.
 * Value changes pass through set, which stores, lays out and then notifies; size changes only lay
 * out.
 */
#include "platform/ui/scrollbar.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/ui_rect.h"

namespace bf {

void Scrollbar::fields(Fields& f) {
    f.field("value", value);
    f.field("size", size);
    f.field("interactable", interactable);
    f.field("handleRect", handleRect);
    f.records("onValueChanged", onValueChanged);
}

void Scrollbar::checkData(std::vector<std::string>& problems) const {
    checkBindings("onValueChanged", onValueChanged, problems);
}

void Scrollbar::awake() {
    if (!handleRect.live())
        if (GameObject* o = gameObject().findInChildren("Handle")) handleRect = o;
    // The size is clamped first because set lays the handle out with it.
    size = clampf(size, 0, 1);
    set(value, false);
}

void Scrollbar::set(float v, bool notify) {
    float nv = std::isnan(v) ? 0 : clampf(v, 0, 1);
    bool changed = nv != value;
    value = nv;
    layout();
    // Listeners run last and so read the new value; an unchanged value is not announced.
    if (!notify || !changed) return;
    notifyChanged(onValueChanged, listeners_, value);
}

void Scrollbar::setValue(float v) { set(v, true); }
void Scrollbar::setValueWithoutNotify(float v) { set(v, false); }

void Scrollbar::setSize(float s) {
    size = std::isnan(s) ? 1 : clampf(s, 0, 1);
    layout();
}

bool Scrollbar::isInteractable() const { return interactable && CanvasGroup::interactableAt(gameObject()); }

void Scrollbar::dragTo(Vec2 p) {
    if (!isInteractable()) return;
    UiRect* r = gameObject().get<UiRect>();
    if (!r) return;
    Rect sr = r->screenRect();
    // The handle's own width is not travel. On a 200 pixel track at x 100 with size 0.2, travel is
    // 160 and a pointer at 200 gives (200 - 100 - 20) / 160 = 0.5.
    float travel = sr.w * (1 - size);
    if (travel <= 0) return;
    setValue((p.x - sr.x - sr.w * size * 0.5f) / travel);
}

void Scrollbar::layout() {
    GameObject* o = handleRect.get();
    UiRect* r = o ? o->get<UiRect>() : nullptr;
    if (!r) return;
    // Value 0.5 with size 0.2 spans 0.4 to 0.6 of the track.
    float from = value * (1 - size);
    r->anchorMin.x = from;
    r->anchorMax.x = from + size;
}

}  // namespace bf
