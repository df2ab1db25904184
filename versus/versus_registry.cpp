/*
 * Adds the behaviours of the two-player battle to a registry and declares the match manager's
 * shared values.
 */
#include "platform/engine/registry.h"
#include "shared/registration.h"
#include "versus/archer_multiplayer.h"
#include "versus/character_manager_multiplayer.h"
#include "versus/character_multiplayer.h"
#include "versus/game_manager_multiplayer.h"
#include "versus/local_players.h"

namespace bf {

void registerVersusBehaviours(Registry& r) {
    r.add<CharacterMultiplayer>();
    r.add<ArcherMultiplayer>();
    r.add<CharacterManagerMultiplayer>();
    r.add<GameManagerMultiplayer>();
    r.add<LocalPlayers>();
    // The initialiser of a local static runs only on the first call, so filling another registry
    // does not declare the values twice.
    static bool declared = [] {
        GameManagerMultiplayer::declareValues();
        return true;
    }();
    (void)declared;
}

}  // namespace bf
