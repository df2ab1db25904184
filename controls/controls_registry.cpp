/*
 * Adds the control behaviours to a registry and declares their static values along the way.
 */
#include "controls/battle_camera.h"
#include "controls/cam_controller.h"
#include "controls/mobile.h"
#include "controls/mobile_multiplayer.h"
#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerControlsBehaviours(Registry& r) {
    // A local static's initializer runs once, so a second call declares nothing again.
    static bool declared = [] {
        CamController::declareValues();
        Mobile::declareValues();
        return true;
    }();
    (void)declared;
    r.add<BattleCamera>();
    r.add<CamController>();
    r.add<Mobile>();
    r.add<MobileMultiplayer>();
}

}  // namespace bf
