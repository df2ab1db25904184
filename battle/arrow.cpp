/*
 * Ends an arrow's flight: a hit on a unit freezes the body and parents it to that unit, while
 * battle ground removes it.
 */
#include "battle/arrow.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/physics/rigid_body.h"
#include "shared/tags.h"

namespace bf {

void Arrow::fields(Fields& f) { f.field("arrowOwner", arrowOwner); }

// A hit does not cancel this timer, so a stuck arrow goes as well.
void Arrow::start() { scene().remove(&gameObject(), kLifetime); }

void Arrow::onTriggerEnter(GameObject& other) {
    GameObject& self = gameObject();
    bool unit = other.compareTag(tags::kEnemy) || other.compareTag(tags::kKnight);
    if (unit && !(arrowOwner == &other)) {
        if (auto* body = self.get<RigidBody>()) {
            body->setVelocity(Vec3::zero());
            // A kinematic body ignores forces and gravity, which would otherwise pull the arrow
            // off the unit.
            body->setKinematic(true);
        } else {
            log::once("arrow-body:" + self.name(), "Arrow '{}' has no RigidBody to stop", self.name());
        }
        // As a child it walks with the unit and goes when the unit goes.
        self.setParent(&other, true);
    } else if (other.compareTag(tags::kBattleGround)) {
        scene().remove(&self);
    }
}

}  // namespace bf
