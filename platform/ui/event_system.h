#pragma once
// The UI event system: which UI element is under the pointer, which one is
// selected, and pointer enter, leave, press, release and click, worked out
// once at the start of each frame from the input state.
#include "platform/engine/object_ref.h"

namespace bf {

class Scene;
class Input;
class UiRect;

class EventSystem {
public:
    void process(Scene& scene, const Input& input);
    // The pointer is over a UI element that takes pointer events.
    bool pointerOverUi() const { return hovered_.live(); }
    GameObject* hovered() const { return hovered_.get(); }
    // The element last pressed (the button just used), until another press.
    GameObject* selected() const { return selected_.get(); }
    void setSelected(GameObject* o) { selected_ = ObjectRef(o); }
    void reset() { *this = EventSystem{}; }

    // Topmost shown element under a screen point (origin bottom left).
    static GameObject* hit(Scene& scene, float x, float y);

private:
    ObjectRef hovered_;
    ObjectRef hoveredButton_;
    ObjectRef pressed_;
    ObjectRef selected_;
};

}  // namespace bf
