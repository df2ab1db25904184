/*
 * Gathers the hidden player roots first, then shows and sets up each in turn; a number other than
 * two is logged, but those found are still set up.
 */
#include "versus/local_players.h"

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/log.h"
#include "versus/game_manager_multiplayer.h"

namespace bf {

void LocalPlayers::awake() {
    std::vector<GameObject*> waiting;
    for (GameObject* o : scene().allObjects())
        if (!o->parent() && !o->activeSelf() && o->get<GameManagerMultiplayer>()) waiting.push_back(o);
    if (waiting.size() != 2) log::error("LocalPlayers: {} hidden player objects in the scene, not 2", waiting.size());
    for (GameObject* p : waiting) {
        // Must come before the setup call, which picks the side from the count of active managers.
        p->setActive(true);
        p->get<GameManagerMultiplayer>()->OnStartLocalPlayer();
    }
}

}  // namespace bf
