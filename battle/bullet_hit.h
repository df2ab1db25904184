#pragma once
// A gunner's bullet: flies straight along its own forward axis, a fixed
// 2.0 units per frame, and is gone on the first unit it touches other than
// the troop that fired it, or after 5 seconds. It passes through everything
// else, the ground included, and deals no damage.
#include "platform/engine/behaviour.h"

namespace bf {

class bulletHit : public Behaviour {
    BF_BEHAVIOUR(bulletHit)
public:
    void fields(Fields& f) override;
    void start() override;
    void update() override;
    void onTriggerEnter(GameObject& other) override;

    ObjectRef arrowOwner;

    static constexpr float kLifetime = 5.0f;
    static constexpr float kStepPerFrame = 2.0f;
};

}  // namespace bf
