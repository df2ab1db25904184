/*
 * Registers the two service behaviours and, in the same call, declares the advertisement handles
 * as process-wide values.
 */
#include "platform/engine/registry.h"
#include "services/ad_network.h"
#include "services/ads_controller.h"
#include "shared/registration.h"

namespace bf {

void registerServicesBehaviours(Registry& r) {
    r.add<AdsController>();
    r.add<AdNetwork>();
    AdsController::declareValues();
}

}  // namespace bf
