#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerControlsBehaviours(Registry& /*r*/) {
}

}  // namespace bf
