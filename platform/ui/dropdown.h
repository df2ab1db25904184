#pragma once
// A dropdown: a list of option texts and the index of the chosen one. A
// click opens the list below it (above, when there is no room); the event
// system then gives the next press to the list: on an option it chooses
// it, anywhere else it only closes the list. A change of value calls the
// onValueChanged bindings; a binding with argType "value" receives the new
// index, the others their own argument.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/ui/binding.h"

namespace bf {

class Dropdown : public Behaviour {
    BF_BEHAVIOUR(Dropdown)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    void awake() override;
    std::vector<std::string> options;
    int value = 0;  // write it through setValue
    bool interactable = true;
    bool expanded = false;  // the list is open (drawn over everything)
    std::vector<Binding> onValueChanged;

    // Clamped to the options; notifies when it changed.
    void setValue(int v);
    void setValueWithoutNotify(int v);
    // The chosen option's text, "" with no options.
    std::string captionText() const;

    void show();
    void hide() { expanded = false; }
    bool isInteractable() const;
    // Screen rectangle (pixels, origin bottom left) of option i in the open list.
    Rect optionRect(int i) const;
    // The option under a screen point, or -1.
    int optionAt(Vec2 screenPoint) const;

    void addListener(std::function<void(int)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

private:
    void set(int v, bool notify);
    std::vector<std::function<void(int)>> listeners_;
};

}  // namespace bf
