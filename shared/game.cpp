/*
 * Gives the engine one function that registers the behaviours of each game folder in turn, and
 * gives the replays battleStateHash as their state hash.
 */
#include "shared/game.h"

#include "platform/engine/registry.h"
#include "platform/engine/replays.h"
#include "shared/registration.h"
#include "shared/state_hash.h"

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
    Replays::setStateHash(&battleStateHash);
}

}  // namespace bf
