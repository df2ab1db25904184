#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerFrontendBehaviours(Registry& /*r*/) {
}

}  // namespace bf
