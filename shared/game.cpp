#include "shared/game.h"

#include "platform/engine/registry.h"

namespace bf {

void registerGameBehaviours(Registry& /*r*/) {
    // The game's behaviours are added here as they are built.
}

void installGame() {
    setGameRegistration(&registerGameBehaviours);
}

}  // namespace bf
