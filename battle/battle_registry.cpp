#include "battle/character_manager.h"
#include "battle/manager.h"
#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerBattleBehaviours(Registry& /*r*/) {
    // Process-wide values are declared once per process.
    static bool declared = [] {
        Manager::declareValues();
        CharacterManager::declareValues();
        return true;
    }();
    (void)declared;
}

}  // namespace bf
