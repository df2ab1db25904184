#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerServicesBehaviours(Registry& /*r*/) {
}

}  // namespace bf
