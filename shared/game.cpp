#include "shared/game.h"

#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerGameBehaviours(Registry& r) {
    registerBattleBehaviours(r);
    registerControlsBehaviours(r);
    registerServicesBehaviours(r);
    registerFrontendBehaviours(r);
    registerVersusBehaviours(r);
}

void installGame() {
    setGameRegistration(&registerGameBehaviours);
}

}  // namespace bf
