#include "versus/local_players.h"

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "versus/game_manager_multiplayer.h"

namespace bf {

void LocalPlayers::fields(Fields& f) {
    f.field("players", players);
    f.field("joinSecond", joinSecond);
}

void LocalPlayers::awake() {
    size_t joined = 0;
    for (const ObjectRef& r : players) {
        if (joined == 1 && !joinSecond) break;
        GameObject* p = r.get();
        auto* match = p ? p->get<GameManagerMultiplayer>() : nullptr;
        if (!match) {
            log::error("LocalPlayers: a player object is missing or has no GameManagerMultiplayer");
            continue;
        }
        p->setActive(true);
        match->OnStartLocalPlayer();
        ++joined;
    }
}

}  // namespace bf
