#include "controls/cam_controller.h"
#include "controls/mobile.h"
#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerControlsBehaviours(Registry& r) {
    static bool declared = [] {
        CamController::declareValues();
        Mobile::declareValues();
        return true;
    }();
    (void)declared;
    r.add<CamController>();
    r.add<Mobile>();
}

}  // namespace bf
