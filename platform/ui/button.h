#pragma once
// A button: calls its click bindings (and code listeners) when the primary
// pointer is pressed and released over it. A non-interactable button (or
// one under a CanvasGroup that is not interactable) ignores clicks. Press
// and release bindings serve held buttons. The Image on the same object is
// tinted by the button's state colours.
#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/ui/binding.h"

namespace bf {

class Button : public Behaviour {
    BF_BEHAVIOUR(Button)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    bool interactable = true;
    std::vector<Binding> onClick;
    std::vector<Binding> onPress;    // pointer went down on it
    std::vector<Binding> onRelease;  // pointer that went down on it came up
    std::vector<Binding> onEnter;    // pointer came over it
    std::vector<Binding> onLeave;    // pointer left it

    // Tints of its image, by state.
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    // What a click does (bindings, then listeners), when interactable.
    void click();
    // Its own switch and every CanvasGroup above it allow interaction.
    bool isInteractable() const;
    // The state colour for its image: disabled, pressed, highlighted or normal.
    Color tint() const;

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace bf
