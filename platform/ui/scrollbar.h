#pragma once
// A horizontal scroll bar: value 0..1 is the scroll position (0 left, 1
// right), size 0..1 the share of the track the handle covers. Dragged with
// the pointer (the handle centres under it) or set by code; a change calls
// the onValueChanged bindings and the code listeners. A scroll view that
// names it moves its content to the value.
#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/ui/binding.h"

namespace bf {

class Scrollbar : public Behaviour {
    BF_BEHAVIOUR(Scrollbar)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    void awake() override;
    float value = 0;  // write it through setValue
    float size = 0.2f;
    bool interactable = true;
    ObjectRef handleRect;  // laid out over the track; else a descendant "Handle"
    std::vector<Binding> onValueChanged;

    void setValue(float v);
    void setValueWithoutNotify(float v);
    void setSize(float s);
    bool isInteractable() const;
    void dragTo(Vec2 screenPoint);

    void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

private:
    void set(float v, bool notify);
    void layout();
    std::vector<std::function<void(float)>> listeners_;
};

}  // namespace bf
