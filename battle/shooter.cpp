/*
 * Each frame update asks ranged::shotDue whether to fire and, if so, starts the shoot sequence,
 * which spawns both projectiles. The force launch is left to lateUpdate, which receives the new
 * copy through newArrow and addArrowForce.
 */
#include "battle/shooter.h"

#include "battle/archer.h"
#include "battle/bullet_hit.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace bf {

void shooter::fields(Fields& f) {
    f.field("arrow", arrow);
    f.field("arrowSpawner", arrowSpawner);
    f.field("animationArrow", animationArrow);
}

void shooter::start() {
    animator = ranged::findAnimator(*this);
    attacking = ranged::attackingId(animator.get());
}

void shooter::update() {
    Animator* a = animator.get();
    if (a && ranged::shotDue(*a, attacking, shooting)) startSequence(shoot());
}

void shooter::lateUpdate() { ranged::lateLaunch(gameObject(), addArrowForce, newArrow, arrowSpawner, shootingForce); }

Sequence shooter::shoot() {
    // shotDue is given this flag, so it goes up before anything is spawned and comes down only
    // after the kLatch wait.
    shooting = true;
    GameObject& self = gameObject();
    if (GameObject* muzzle = arrowSpawner.get()) {
        if (GameObject* b = scene().spawn(animationArrow, muzzle->position(), muzzle->rotation())) {
            bullet = b;
            // A bullet without bulletHit is still spawned and kept; it just gets no owner.
            if (auto* hit = b->get<bulletHit>()) hit->arrowOwner = &self;
            else log::once("shooter-bullet:" + animationArrow.name, "bullet template '{}' has no bulletHit",
                           animationArrow.name);
        }
    }
    if (GameObject* copy = ranged::spawnArrow(self, arrow, arrowSpawner)) {
        newArrow = copy;
        addArrowForce = true;
    }
    co_await wait(ranged::kLatch);
    shooting = false;
}

}  // namespace bf
