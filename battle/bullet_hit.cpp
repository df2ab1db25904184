#include "battle/bullet_hit.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "shared/tags.h"

namespace bf {

void bulletHit::fields(Fields& f) { f.field("arrowOwner", arrowOwner); }

void bulletHit::start() { scene().remove(&gameObject(), kLifetime); }

// Per frame, not per second: the bullet's speed follows the frame rate.
void bulletHit::update() { gameObject().translate({0, 0, kStepPerFrame}); }

void bulletHit::onTriggerEnter(GameObject& other) {
    bool unit = other.compareTag(tags::kEnemy) || other.compareTag(tags::kKnight);
    if (unit && !(arrowOwner == &other)) scene().remove(&gameObject());
}

}  // namespace bf
