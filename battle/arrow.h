#pragma once
// A launched arrow: flies as a physics body, sticks in the first unit it
// touches other than the troop that fired it, and is gone on the ground or
// after 5 seconds. It deals no damage; the firing troop's Character does.
#include "platform/engine/behaviour.h"

namespace bf {

class Arrow : public Behaviour {
    BF_BEHAVIOUR(Arrow)
public:
    void fields(Fields& f) override;
    void start() override;
    void onTriggerEnter(GameObject& other) override;

    ObjectRef arrowOwner;

    static constexpr float kLifetime = 5.0f;
};

}  // namespace bf
