#pragma once
// The two-player bowman (and gunner): beside its CharacterMultiplayer it
// looses a projectile near the end of every attack cycle, aimed at the
// unit's enemy or its castle. The projectile has no owner, so it never
// sticks in a unit: it is removed on the ground or after its lifetime.
// CharacterMultiplayer deals the damage.
#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Animator;

class ArcherMultiplayer : public Behaviour {
    BF_BEHAVIOUR(ArcherMultiplayer)
public:
    void fields(Fields& f) override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    TemplateRef arrow;
    ObjectRef arrowSpawner;    // bow point
    ObjectRef animationArrow;  // the arrow in the hand while the bow is drawn

    bool shooting = false;
    bool addArrowForce = false;
    ObjectRef newArrow;
    float shootingForce = 0;
    ComponentRef<Animator> animator;

    Sequence shoot();
    void CmdShoot(Quat rotation);
};

}  // namespace bf
