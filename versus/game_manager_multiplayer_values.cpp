/*
 * Defines the two statics that both match managers share and declares each by name with its
 * default: an empty reference and false.
 */
#include "platform/engine/process_values.h"
#include "versus/game_manager_multiplayer.h"

namespace bf {

ObjectRef GameManagerMultiplayer::connectionPanel;
bool GameManagerMultiplayer::battleEnded = false;

void GameManagerMultiplayer::declareValues() {
    values::declare("GameManagerMultiplayer.connectionPanel", connectionPanel, ObjectRef{});
    values::declare("GameManagerMultiplayer.battleEnded", battleEnded, false);
}

}  // namespace bf
