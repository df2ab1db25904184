/*
 * Keeps the chosen index within the options and lays out the open list. Writes through set() are
 * clamped first, and listeners hear of them only if the clamped index differs from the old one.
 * show() marks the list open and tells the event system, which uses optionAt() to turn a press
 * into a choice.
 */
#include "platform/ui/dropdown.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/ui_rect.h"

namespace bf {

void Dropdown::fields(Fields& f) {
    f.field("options", options);
    f.field("value", value);
    f.field("interactable", interactable);
    f.records("onValueChanged", onValueChanged);
}

void Dropdown::checkData(std::vector<std::string>& problems) const {
    checkBindings("onValueChanged", onValueChanged, problems);
}

void Dropdown::awake() { set(value, false); }

void Dropdown::set(int v, bool notify) {
    int last = static_cast<int>(options.size()) - 1;
    // With 3 options, 7 becomes 2 and -1 becomes 0; with no options the result is 0.
    int nv = v < 0 || last < 0 ? 0 : (v > last ? last : v);
    bool changed = nv != value;
    value = nv;
    if (!notify || !changed) return;
    notifyChanged(onValueChanged, listeners_, value, OpArg::ofInt(value));
}

void Dropdown::setValue(int v) { set(v, true); }
void Dropdown::setValueWithoutNotify(int v) { set(v, false); }

std::string Dropdown::captionText() const {
    // Tested again here because value and options are public and can change without set().
    if (value < 0 || value >= static_cast<int>(options.size())) return {};
    return options[static_cast<size_t>(value)];
}

void Dropdown::show() {
    if (!isInteractable() || !activeAndEnabled() || options.empty()) return;
    expanded = true;
    engine().events().dropdownOpened(&gameObject());
}

bool Dropdown::isInteractable() const { return interactable && CanvasGroup::interactableAt(gameObject()); }

Rect Dropdown::optionRect(int i) const {
    UiRect* r = gameObject().get<UiRect>();
    if (!r) return {};
    Rect box = r->screenRect();
    float n = static_cast<float>(options.size());
    // Rows as tall as the closed dropdown, under it; over it when the
    // screen ends first.
    bool above = box.y - box.h * n < 0;
    // y grows upward, and option 0 is the top row. With h 30 and 3 options, a box at y 100 has
    // rows at 70, 40 and 10; a box at y 50 lacks room, so top is 170 and the rows start at 140,
    // 110 and 80, just over the box.
    float top = above ? box.y + box.h * (n + 1) : box.y;
    return {box.x, top - box.h * static_cast<float>(i + 1), box.w, box.h};
}

int Dropdown::optionAt(Vec2 p) const {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
        if (optionRect(i).contains(p)) return i;
    return -1;
}

}  // namespace bf
