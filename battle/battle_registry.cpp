/*
 * Adds the battle's behaviour types to the registry it is handed, and on the first call in the
 * process also has Manager and CharacterManager declare their values.
 */
#include "battle/archer.h"
#include "battle/arrow.h"
#include "battle/battle_graphs.h"
#include "battle/battle_series.h"
#include "battle/bullet_hit.h"
#include "battle/castle.h"
#include "battle/character.h"
#include "battle/character_manager.h"
#include "battle/enemy_spawner.h"
#include "battle/manager.h"
#include "battle/replay_controls.h"
#include "battle/shooter.h"
#include "battle/win_chance.h"
#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerBattleBehaviours(Registry& r) {
    r.add<Castle>();
    r.add<Character>();
    r.add<archer>();
    r.add<shooter>();
    r.add<Arrow>();
    r.add<bulletHit>();
    r.add<EnemySpawner>();
    r.add<CharacterManager>();
    r.add<Manager>();
    r.add<ReplayControls>();
    r.add<BattleSeries>();
    r.add<BattleGraphs>();
    r.add<WinChance>();
    // Process-wide values are declared once per process.
    static bool declared = [] {
        // The initialiser of a static local runs on the first call alone, so a second registry
        // gets its types without the values being declared again.
        Manager::declareValues();
        CharacterManager::declareValues();
        return true;
    }();
    (void)declared;
}

}  // namespace bf
