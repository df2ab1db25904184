#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerVersusBehaviours(Registry& /*r*/) {
}

}  // namespace bf
