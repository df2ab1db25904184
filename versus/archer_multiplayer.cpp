/*
 * Turns the bow animation into flying projectiles. update lets ranged::watchBow decide when a shot
 * is due and starts shoot, which spawns the projectile through CmdShoot and raises addArrowForce.
 * A later lateUpdate does the launch, once the unit, the projectile and the spawner can all be
 * found.
 */
#include "versus/archer_multiplayer.h"

#include "battle/archer.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "versus/character_multiplayer.h"

namespace bf {

void ArcherMultiplayer::fields(Fields& f) { ranged::bowFields(f, arrow, arrowSpawner, animationArrow); }

void ArcherMultiplayer::start() { animator = ranged::findAnimator(*this); }

void ArcherMultiplayer::update() {
    Animator* a = animator.get();
    if (a && ranged::watchBow(*a, shooting, animationArrow)) startSequence(shoot());
}

void ArcherMultiplayer::lateUpdate() {
    if (!addArrowForce) return;
    auto* unit = gameObject().get<CharacterMultiplayer>();
    GameObject* projectile = newArrow.get();
    if (!unit || !projectile || !arrowSpawner.live()) return;  // tried again next late step
    GameObject* target = unit->currentTarget.get();
    ranged::launchAt(gameObject(), *projectile, target ? target->position() : unit->castleAttackPosition,
                     addArrowForce, shootingForce);
}

Sequence ArcherMultiplayer::shoot() {
    // update hands this flag to ranged::watchBow; it stays raised for ranged::kLatch after the
    // shot.
    shooting = true;
    if (GameObject* at = arrowSpawner.get()) CmdShoot(at->rotation());
    else log::once("archer-mp-spawner:" + gameObject().name(), "'{}' has no arrowSpawner", gameObject().name());
    // Raised even when no spawner was found; lateUpdate then returns before launching.
    addArrowForce = true;
    co_await wait(ranged::kLatch);
    shooting = false;
}

void ArcherMultiplayer::CmdShoot(Quat rotation) {
    GameObject* at = arrowSpawner.get();
    if (!at) return;
    newArrow = scene().spawn(arrow, at->position(), rotation);
}

}  // namespace bf
