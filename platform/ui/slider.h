#pragma once
// A horizontal slider (left to right): a value between minValue and
// maxValue, dragged with the pointer through the event system or set by
// code. A change calls the onValueChanged bindings (their operations read
// the slider) and the code listeners with the new value.
//
// The fill child (fillRect, or else a descendant named "Fill") and the
// handle (handleRect, or "Handle") are laid out to the value, so a
// renderer draws them like any other image.
#include <functional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/ui/binding.h"

namespace bf {

class Slider : public Behaviour {
    BF_BEHAVIOUR(Slider)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    void awake() override;
    float minValue = 0;
    float maxValue = 1;
    float value = 0;  // write it through setValue
    bool wholeNumbers = false;
    bool interactable = true;
    ObjectRef fillRect;
    ObjectRef handleRect;
    std::vector<Binding> onValueChanged;

    // Clamps (and rounds with wholeNumbers), then notifies when it changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // The range changes keep the value inside it, notifying when it moves.
    void setMinValue(float v);
    void setMaxValue(float v);
    // 0..1 along the slider.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    bool isInteractable() const;
    // Pointer drag (screen pixels): the value under the pointer.
    void dragTo(Vec2 screenPoint);

    void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

private:
    float constrain(float v) const;
    void set(float v, bool notify);
    void layout();
    std::vector<std::function<void(float)>> listeners_;
    float fullWidth_ = -1, baseOffset_ = 0;  // a world slider's fill mesh at full value
};

}  // namespace bf
