#include "platform/ui/button.h"

namespace bf {

void Button::fields(Fields& f) {
    f.field("interactable", interactable);
    f.records("onClick", onClick);
    f.records("onPress", onPress);
    f.records("onRelease", onRelease);
    f.records("onEnter", onEnter);
    f.records("onLeave", onLeave);
}

void Button::click() {
    if (!interactable || !activeAndEnabled()) return;
    for (const Binding& b : onClick) b.invoke();
    // A listener may remove listeners: walk a copy.
    auto copy = listeners_;
    for (auto& fn : copy) fn();
}

}  // namespace bf
