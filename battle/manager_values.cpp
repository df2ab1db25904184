/*
 * Defines the battle's process-wide values and declares each with the engine under a "Manager."
 * name, passing a value equal to its initialiser here; the two have to be changed together.
 */
#include "battle/manager.h"
#include "platform/engine/process_values.h"

namespace bf {

int Manager::totalPlayers = 0;
bool Manager::gameOver = false;
bool Manager::victory = false;
bool Manager::isSurrenderd = false;
ObjectRef Manager::StartMenu;

void Manager::declareValues() {
    values::declare("Manager.totalPlayers", totalPlayers, 0);
    values::declare("Manager.gameOver", gameOver, false);
    values::declare("Manager.victory", victory, false);
    values::declare("Manager.isSurrenderd", isSurrenderd, false);
    values::declare("Manager.StartMenu", StartMenu, ObjectRef{});
}

}  // namespace bf
