/*
 * Turns the attack animation into arrow launches, in two steps of the frame. update() reads the
 * animator's cycle and, near its end, starts shoot(), which spawns the arrow and raises
 * addArrowForce; lateUpdate() then gives that arrow its push and clears the flag. The steps share
 * newArrow and addArrowForce, while shooting holds back a further shot. start() has to come first,
 * because it finds the animator that update() depends on.
 */
#include "battle/archer.h"

#include <cmath>

#include "battle/arrow.h"
#include "battle/character.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/physics/rigid_body.h"

namespace bf {

namespace ranged {

void bowFields(Fields& f, TemplateRef& arrow, ObjectRef& arrowSpawner, ObjectRef& animationArrow) {
    f.field("arrow", arrow);
    f.field("arrowSpawner", arrowSpawner);
    f.field("animationArrow", animationArrow);
}

// Drops the whole part, so a time of 2.97 gives 0.97 and every loop of the animation is measured
// alike.
float cycleMark(const Animator& a) { return std::fmod(a.normalizedTime(), 1.0f); }

bool shotDue(const Animator& a, bool shooting) {
    return !shooting && a.getBool("Attacking") && cycleMark(a) >= kShotMark;
}

bool shotDue(const Animator& a, int attacking, bool shooting) {
    // Without the parameter, the lookup by name logs it once.
    if (attacking < 0) return shotDue(a, shooting);
    return !shooting && a.getBool(attacking) && cycleMark(a) >= kShotMark;
}

int attackingId(const Animator* a) { return a ? a->parameterId("Attacking") : -1; }

bool watchBow(const Animator& a, bool shooting, const ObjectRef& animationArrow, signed char* shown) {
    return watchBow(a, -1, shooting, animationArrow, shown);
}

bool watchBow(const Animator& a, int attacking, bool shooting, const ObjectRef& animationArrow, signed char* shown) {
    const float mark = cycleMark(a);
    // Both bounds are exclusive: at exactly 0.95 the hand's arrow is hidden in the same call in
    // which shotDue() can first be true.
    const bool drawn = mark > kDrawMark && mark < kShotMark;
    // Only the bow's own watch switches the hand's arrow.
    if (!shown || Character::literalRules || *shown != static_cast<signed char>(drawn))
        if (GameObject* hand = animationArrow.get()) {
            // An unknown state of -1 equals neither 0 nor 1, so the first watch gets here. The new
            // state is noted only after a real switch; while the hand object is missing, later
            // frames keep trying.
            hand->setActive(drawn);
            if (shown) *shown = drawn;
        }
    return shotDue(a, attacking, shooting);
}

// For d = 10 and h = 2 this gives 210 up and 550 forward. A target below the troop has a negative
// h, which lowers the lift.
Vec3 launchForce(float d, float h) { return {0, 12.0f * d + 45.0f * h, 55.0f * d}; }

void lateLaunch(GameObject& troop, bool& addArrowForce, ObjectRef newArrow, ObjectRef arrowSpawner,
                float& shootingForce) {
    if (!addArrowForce) return;
    auto* character = troop.get<Character>();
    if (!character) {
        log::once("ranged-character:" + troop.name(), "ranged troop '{}' has no Character to aim by", troop.name());
        return;
    }
    GameObject* projectile = newArrow.get();
    if (!projectile || !arrowSpawner.live()) return;
    // The aim is read at launch, so a target lost since the spawn falls back to the castle point.
    GameObject* target = character->currentTarget.get();
    launchAt(troop, *projectile, target ? target->position() : character->castleAttackPosition, addArrowForce,
             shootingForce);
}

void launchAt(GameObject& troop, GameObject& projectile, Vec3 aim, bool& addArrowForce, float& shootingForce) {
    Vec3 from = troop.position();
    float d = distance(from, aim);
    float h = aim.y - from.y;
    // This keeps the distance to the aim, not the force computed below.
    shootingForce = d;
    auto* body = projectile.get<RigidBody>();
    if (!body) {
        log::once("ranged-body:" + projectile.name(), "projectile '{}' has no RigidBody; it is not launched",
                  projectile.name());
    } else {
        // Only strength and lift come from the aim; the direction is the troop's own forward-and-up plane.
        body->addForce(troop.rotation() * launchForce(d, h), ForceMode::Force);
    }
    // Cleared even without a body, so such an arrow is not tried again each late step.
    addArrowForce = false;
}

GameObject* spawnArrow(GameObject& owner, const TemplateRef& projectile, ObjectRef arrowSpawner) {
    GameObject* at = arrowSpawner.get();
    if (!at) {
        log::once("ranged-spawner:" + owner.name(), "ranged troop '{}' has no arrowSpawner; it cannot shoot",
                  owner.name());
        return nullptr;
    }
    GameObject* copy = owner.scene().spawn(projectile, at->position(), at->rotation());
    if (!copy) return nullptr;
    // Arrow skips its owner in onTriggerEnter(), which keeps it from sticking in the troop that
    // fired it.
    if (auto* a = copy->get<Arrow>()) a->arrowOwner = &owner;
    else log::once("ranged-arrow:" + projectile.name, "projectile template '{}' has no Arrow", projectile.name);
    return copy;
}

ComponentRef<Animator> findAnimator(const Behaviour& troop) {
    GameObject& o = troop.gameObject();
    Animator* a = o.get<Animator>();
    if (!a)
        log::once(std::string(troop.typeName()) + "-animator:" + o.name(), "{} '{}' has no Animator; it never shoots",
                  troop.typeName(), o.name());
    return ComponentRef<Animator>(a);
}

}  // namespace ranged

void archer::fields(Fields& f) { ranged::bowFields(f, arrow, arrowSpawner, animationArrow); }

void archer::start() {
    animator = ranged::findAnimator(*this);
    attacking = ranged::attackingId(animator.get());
    // Makes the first update() set the hand's arrow whatever its state in the scene.
    handShown = -1;
}

void archer::update() {
    Animator* a = animator.get();
    if (a && ranged::watchBow(*a, attacking, shooting, animationArrow, &handShown)) startSequence(shoot());
}

void archer::lateUpdate() { ranged::lateLaunch(gameObject(), addArrowForce, newArrow, arrowSpawner, shootingForce); }

Sequence archer::shoot() {
    shooting = true;
    if (GameObject* copy = ranged::spawnArrow(gameObject(), arrow, arrowSpawner)) {
        newArrow = copy;
        addArrowForce = true;
    }
    // The latch is held after a failed spawn too. Without it, marks of 0.96 and 0.98 on successive
    // frames would each start a shot.
    co_await wait(ranged::kLatch);
    shooting = false;
}

}  // namespace bf
