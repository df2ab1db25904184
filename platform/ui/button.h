#pragma once
// A button: calls its click bindings (and code listeners) when the primary
// pointer is pressed and released over it. A non-interactable button
// ignores clicks. Press and release bindings serve held buttons.
#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/ui/binding.h"

namespace bf {

class Button : public Behaviour {
    BF_BEHAVIOUR(Button)
public:
    void fields(Fields& f) override;
    bool interactable = true;
    std::vector<Binding> onClick;
    std::vector<Binding> onPress;    // pointer went down on it
    std::vector<Binding> onRelease;  // pointer that went down on it came up
    std::vector<Binding> onEnter;    // pointer came over it
    std::vector<Binding> onLeave;    // pointer left it

    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    // What a click does (bindings, then listeners), when interactable.
    void click();

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace bf
