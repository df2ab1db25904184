#pragma once
// The UI event system: which UI element is under the pointer, which one is
// selected, and pointer enter, leave, press, release and click, worked out
// once at the start of each frame from the input state. It also drags
// sliders, scroll bars and scroll views, and opens and closes dropdown
// lists.
//
// What is drawn over the whole UI takes the pointer first: an overlay
// (an advertisement on screen) and an open dropdown list. A press that one
// of them takes is kept from the UI until its release, and meanwhile the
// pointer counts as over the UI, so the game does not act on it either.
#include <functional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Scene;
class Input;
class UiRect;

// A shown UI element and where it lies this frame.
struct UiElement {
    GameObject* object = nullptr;
    UiRect* ui = nullptr;
    Rect rect;              // screen pixels, origin bottom left
    bool isCanvas = false;  // the canvas's own rectangle (the screen)
};

class EventSystem {
public:
    void process(Scene& scene, const Input& input);
    // The pointer is over a UI element that takes pointer events (or over
    // something drawn above the UI).
    bool pointerOverUi() const { return hovered_.live() || blocked_; }
    GameObject* hovered() const { return hovered_.get(); }
    // The element last pressed (the button just used), until another press.
    GameObject* selected() const { return selected_.get(); }
    void setSelected(GameObject* o) { selected_ = ObjectRef(o); }
    // The element the held pointer went down on; none once it came up.
    GameObject* pressed() const { return pressed_.get(); }
    // The button under the pointer, if any.
    GameObject* hoveredButton() const { return hoveredButton_.get(); }
    // Forgets the pointer state (scene loads); the overlay stays.
    void reset();

    // Where an overlay covers the screen (pixels, origin bottom left).
    void setOverlay(std::function<bool(Vec2)> covers) { overlay_ = std::move(covers); }

    // Topmost shown element under a screen point (origin bottom left) that
    // takes pointer events: its UiRect's raycastTarget is on, no group above
    // it lets raycasts through, and it has no graphic (Image, Text) or at
    // least one switched on. The canvas itself is never hit.
    static GameObject* hit(Scene& scene, float x, float y);
    // Shown UI elements in drawing order, with their rectangles: root
    // canvases by sort order, then depth first through the hierarchy (a
    // canvas inside another is drawn in its place); later siblings over
    // earlier ones.
    static std::vector<UiElement> drawOrder(Scene& scene);
    // A dropdown opened its list: it takes the pointer until it closes.
    void dropdownOpened(GameObject* o) { open_ = ObjectRef(o); }

private:
    void leaveHover();

    enum class Drag { None, Slider, Scrollbar, View };
    ObjectRef hovered_;
    ObjectRef hoveredButton_;
    ObjectRef pressed_;
    ObjectRef pressedDropdown_;
    ObjectRef selected_;
    ObjectRef dragged_;
    ObjectRef open_;
    Drag drag_ = Drag::None;
    bool dragging_ = false;  // a scroll view drag passed the threshold
    Vec2 pressPos_, lastPos_;
    bool blocked_ = false;
    bool swallowing_ = false;
    std::function<bool(Vec2)> overlay_;
};

}  // namespace bf
