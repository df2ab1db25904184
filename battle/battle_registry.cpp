#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerBattleBehaviours(Registry& /*r*/) {
}

}  // namespace bf
