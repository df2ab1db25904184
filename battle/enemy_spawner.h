#pragma once
// Brings the enemy waves into a battle: once switched on (the battle
// begins), releases eneCount enemies one at a time, each a random pick of
// the enemy templates (or, with enemiesInTurn, the next of them: the list is
// then the level's wave script), at the spawn points tagged "Enemy spawn position".
#include <vector>

#include "platform/engine/behaviour.h"

namespace bf {

class EnemySpawner : public Behaviour {
    BF_BEHAVIOUR(EnemySpawner)
public:
    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void awake() override;
    void start() override;

    // Editor fields.
    std::vector<TemplateRef> enemies;  // a single unit or a group whose children are units
    float spawnWait = 0;               // release to the following position change and count-down
    int waveWait = 0;                  // that step to the next release
    int startWait = 0;                 // switch-on to the first release
    bool randomSpawnPositions = false;
    bool enemiesInTurn = false;        // true: releases take `enemies` in order and wrap around
    int eneCount = 0;                  // releases still to come

    // Run time.
    ObjectRef enemyParent;             // "Enemies", parent of every released enemy
    std::vector<ObjectRef> spawnObjects;
    int currentSpawnPosition = 0;
    int releases = 0;                  // releases so far: the next entry of the script in turn mode

    Sequence SpawnWaves();

private:
    // One release at the current spawn point; false (logged) when it cannot happen.
    bool release();
};

}  // namespace bf
