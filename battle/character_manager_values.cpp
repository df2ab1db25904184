/*
 * Holds the army command's static values, which belong to no single instance, and registers each
 * under a name together with the default it starts from.
 */
#include "battle/character_manager.h"
#include "platform/engine/process_values.h"

namespace bf {

int CharacterManager::gold = 0;
int CharacterManager::initialGold = 0;
bool CharacterManager::selectionMode = false;
ObjectRef CharacterManager::target;

void CharacterManager::declareValues() {
    values::declare("CharacterManager.gold", gold, 0);
    values::declare("CharacterManager.initialGold", initialGold, 0);
    values::declare("CharacterManager.selectionMode", selectionMode, false);
    values::declare("CharacterManager.target", target, ObjectRef{});
}

}  // namespace bf
