/*
 * Runs a button's click and picks the tint for its image. EventSystem decides when a press and a
 * release make a click and calls click(); it fires the press, release, enter and leave bindings
 * itself. The tint is worked out afresh on each call from what the event system reports as pressed
 * and hovered.
 */
#include "platform/ui/button.h"

#include "platform/engine/engine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"

namespace bf {

void Button::fields(Fields& f) {
    f.field("interactable", interactable);
    f.records("onClick", onClick);
    f.records("onPress", onPress);
    f.records("onRelease", onRelease);
    f.records("onEnter", onEnter);
    f.records("onLeave", onLeave);
    f.field("normalColor", normalColor);
    f.field("highlightedColor", highlightedColor);
    f.field("pressedColor", pressedColor);
    f.field("disabledColor", disabledColor);
}

void Button::checkData(std::vector<std::string>& problems) const {
    checkBindings("onClick", onClick, problems);
    checkBindings("onPress", onPress, problems);
    checkBindings("onRelease", onRelease, problems);
    checkBindings("onEnter", onEnter, problems);
    checkBindings("onLeave", onLeave, problems);
}

bool Button::isInteractable() const { return interactable && CanvasGroup::interactableAt(gameObject()); }

void Button::click() {
    if (!isInteractable() || !activeAndEnabled()) return;
    for (const Binding& b : onClick) b.invoke();
    // A listener may remove listeners: walk a copy.
    auto copy = listeners_;
    for (auto& fn : copy) fn();
}

Color Button::tint() const {
    // The order matters: a button switched off while held shows disabledColor, and one both held
    // and hovered shows pressedColor.
    if (!isInteractable()) return disabledColor;
    const EventSystem& es = engine().events();
    if (es.pressed() == &gameObject()) return pressedColor;
    if (es.hoveredButton() == &gameObject()) return highlightedColor;
    return normalColor;
}

}  // namespace bf
