#pragma once
// One player's share of the input on a shared screen. The pointer and its
// presses belong to the player whose screen area the pointer is in, so two
// players each act on their own half. On a touch screen each finger is a
// pointer of its own: the player's pointer is the first finger in its area
// and the primary button is that finger, so two players touch at once.
// Keys are read by the names the game uses ("space", "x", "w", ...) and
// looked up under the player's own keys.
#include <string_view>
#include <utility>

#include "platform/engine/input.h"
#include "platform/engine/math.h"

namespace bf {

// Game key name -> this player's key name. Names not listed read as they are.
using KeyMap = std::pair<std::string_view, std::string_view>;

class InputView {
public:
    // The whole screen and the keys as they are: a single player's view.
    explicit InputView(const Input& in) : in_(&in), whole_(true) {}
    InputView(const Input& in, Rect area, const KeyMap* keys = nullptr, size_t keyCount = 0)
        : in_(&in), area_(area), keys_(keys), keyCount_(keyCount) {}

    // The pointer is in this player's area.
    bool inside() const {
        if (touching()) return finger() != nullptr;
        return whole_ || area_.contains(in_->pointer());
    }
    Vec2 pointer() const {
        const Input::Finger* f = finger();
        return f ? f->position : in_->pointer();
    }
    Rect area() const { return area_; }
    bool button(PointerButton b) const {
        if (touching() && b == PointerButton::Primary) return finger() && !finger()->ended;
        return inside() && in_->button(b);
    }
    bool buttonPressed(PointerButton b) const {
        if (touching() && b == PointerButton::Primary) return finger() && finger()->began;
        return inside() && in_->buttonPressed(b);
    }
    // A release counts wherever it happens: a drag begun in the area may end outside it.
    bool buttonReleased(PointerButton b) const {
        if (touching() && b == PointerButton::Primary) return finger() ? finger()->ended : in_->buttonReleased(b);
        return in_->buttonReleased(b);
    }
    float axis(std::string_view name) const { return inside() ? in_->axis(name) : 0; }

    bool key(std::string_view name) const { return in_->key(mapped(name)); }
    bool keyPressed(std::string_view name) const { return in_->keyPressed(mapped(name)); }

    // Fingers are on the screen: the pointer is this player's finger.
    bool touching() const { return !whole_ && !in_->fingers().empty(); }

private:
    // A finger that touched down this frame comes first: it is the press.
    const Input::Finger* finger() const {
        const Input::Finger* held = nullptr;
        for (const Input::Finger& f : in_->fingers()) {
            if (!area_.contains(f.position)) continue;
            if (f.began) return &f;
            if (!held) held = &f;
        }
        return held;
    }
    std::string_view mapped(std::string_view name) const {
        for (size_t i = 0; i < keyCount_; ++i)
            if (keys_[i].first == name) return keys_[i].second;
        return name;
    }

    const Input* in_;
    Rect area_{};
    const KeyMap* keys_ = nullptr;
    size_t keyCount_ = 0;
    bool whole_ = false;
};

}  // namespace bf
