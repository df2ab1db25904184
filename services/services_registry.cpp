#include "platform/engine/registry.h"
#include "services/ads_controller.h"
#include "shared/registration.h"

namespace bf {

void registerServicesBehaviours(Registry& r) {
    r.add<AdsController>();
    AdsController::declareValues();
}

}  // namespace bf
