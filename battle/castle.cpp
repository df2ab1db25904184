#include "battle/castle.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "shared/names.h"

namespace bf {

namespace {
// Gates (and the two-player castle numbered 1) are modelled turned a
// quarter; their broken copies always stand at this yaw.
constexpr float kGateBrokenYaw = 90.0f;
}  // namespace

void Castle::fields(Fields& f) {
    f.field("lives", lives);
    f.field("size", size);
    f.field("fracture", fracture);
}

void Castle::update() {
    if (!std::isfinite(lives)) return gameObject().removeForNonFinite("strength");
    if (lives > 0) return;
    lives = 0;  // managers sum the strengths above 0: a fallen castle counts nothing
    GameObject& self = gameObject();
    if (fracture) {
        const bool gate = self.name() == names::kCastleGate || self.name() == names::kCastleNumberOne;
        const float yaw = gate ? kGateBrokenYaw : self.eulerAngles().y;
        scene().spawn(fracture, self.position(), Quat::euler(0, yaw, 0));
    }
    scene().remove(&self);
}

}  // namespace bf
