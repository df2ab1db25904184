#pragma once
// A horizontal scroll view: a viewport (its own UiRect) showing part of a
// wider content rectangle. The scroll position 0..1 (0: content's left edge
// at the viewport's left, 1: right edges together) is the value of the
// linked scroll bar, or the view's own when it has none. Dragging inside the
// view moves the content with the pointer (after a small threshold, and
// cancelling the click of a button under it) and calls the onDrag bindings
// on every frame of the drag.
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/ui/binding.h"

namespace bf {

class Scrollbar;
class UiRect;

class ScrollView : public Behaviour {
    BF_BEHAVIOUR(ScrollView)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    void lateUpdate() override;
    ObjectRef content;
    ObjectRef horizontalScrollbar;  // an object with a Scrollbar
    std::vector<Binding> onDrag;

    float position() const;
    void setPosition(float v);
    // Moves the content by a pointer motion (screen pixels).
    void dragBy(float dxPixels);
    // Places the content for the current position and sizes the bar's handle.
    void layout();

private:
    Scrollbar* scrollbar() const;
    UiRect* contentRect() const;
    float ownPosition_ = 0;
};

}  // namespace bf
