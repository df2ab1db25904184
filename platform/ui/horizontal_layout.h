#pragma once
// Lays the shown children of a UI element out in a row, left to right, in
// creation order (the troop buttons, which are spawned into a list).
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

class HorizontalLayout : public Behaviour {
    BF_BEHAVIOUR(HorizontalLayout)
public:
    void fields(Fields& f) override;
    void start() override { arrange(); }
    void lateUpdate() override { arrange(); }
    float spacing = 8;
    Vec2 padding{8, 8};  // left, bottom
    void arrange();
};

}  // namespace bf
