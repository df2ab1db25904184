#pragma once
// A gunner: like archer, one shot per attack cycle, but each shot is a
// straight-flying bullet (animationArrow) plus a force-launched projectile
// (arrow). No arrow in the hand. Neither deals damage; Character does.
#include "platform/engine/behaviour.h"

namespace bf {

class Animator;

class shooter : public Behaviour {
    BF_BEHAVIOUR(shooter)
public:
    void fields(Fields& f) override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    TemplateRef arrow;           // launched by force; carries Arrow and a RigidBody
    ObjectRef arrowSpawner;      // muzzle
    TemplateRef animationArrow;  // the bullet; carries bulletHit

    bool shooting = false;
    bool addArrowForce = false;
    ObjectRef newArrow;
    ObjectRef bullet;
    float shootingForce = 0;
    ComponentRef<Animator> animator;
    int attacking = -1;  // the animator's id of "Attacking"

    Sequence shoot();
};

}  // namespace bf
