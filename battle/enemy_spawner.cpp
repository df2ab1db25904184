/*
 * Releases enemies one by one from a coroutine that start() launches and the "SpawnWaves"
 * operation can launch too. awake() must run first, since it collects the spawn points that
 * release() indexes. The coroutine moves the position and counts eneCount down, while release()
 * picks the template and spawns it. A failed release ends the coroutine with eneCount left as it
 * was.
 */
#include "battle/enemy_spawner.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "shared/tags.h"

namespace bf {

void EnemySpawner::fields(Fields& f) {
    f.field("enemies", enemies);
    f.field("spawnWait", spawnWait);
    f.field("waveWait", waveWait);
    f.field("startWait", startWait);
    f.field("randomSpawnPositions", randomSpawnPositions);
    f.field("enemiesInTurn", enemiesInTurn);
    f.field("eneCount", eneCount);
}

void EnemySpawner::operations(Operations& o) {
    o.op("SpawnWaves", [this] { startSequence(SpawnWaves()); });
}

void EnemySpawner::awake() {
    enemyParent = scene().create("Enemies");
    // The points are gathered once, here; an object tagged later is not picked up.
    spawnObjects.clear();
    for (GameObject* o : scene().findWithTag(tags::kEnemySpawnPosition)) spawnObjects.push_back(o);
}

void EnemySpawner::start() {
    currentSpawnPosition = 0;
    releases = 0;
    startSequence(SpawnWaves());
}

bool EnemySpawner::release() {
    const std::string& me = gameObject().name();
    if (enemies.empty()) {
        log::error("EnemySpawner on '{}': no enemy templates; the waves stop", me);
        return false;
    }
    if (spawnObjects.empty()) {
        log::error("EnemySpawner on '{}': no object tagged \"{}\"; the waves stop", me, tags::kEnemySpawnPosition);
        return false;
    }
    int n = static_cast<int>(enemies.size());
    // In turn mode, three templates give indices 0, 1, 2, 0, 1 as releases grows from 0 to 4.
    int index = enemiesInTurn ? releases % n : engine().random().rangeInt(0, n);
    const TemplateRef& pick = enemies[static_cast<size_t>(index)];
    if (!pick) {
        log::error("EnemySpawner on '{}': enemy template '{}' does not exist; the waves stop", me, pick.name);
        return false;
    }
    GameObject* point = currentSpawnPosition >= 0 && currentSpawnPosition < static_cast<int>(spawnObjects.size())
                            ? spawnObjects[static_cast<size_t>(currentSpawnPosition)].get()
                            : nullptr;
    if (!point) {
        log::error("EnemySpawner on '{}': spawn point {} is gone; the waves stop", me, currentSpawnPosition);
        return false;
    }
    GameObject* parent = enemyParent.get();
    if (!parent) {  // removed by someone else: make a new one rather than lose the enemy's parent
        enemyParent = scene().create("Enemies");
        parent = enemyParent.get();
    }
    scene().spawn(pick, point->position(), point->rotation(), parent);
    ++releases;
    return true;
}

Sequence EnemySpawner::SpawnWaves() {
    co_await wait(startWait);
    while (eneCount > 0) {
        if (!release()) co_return;
        // Not zero here, as release() fails on an empty list, so the modulo below has a valid
        // divisor.
        int points = static_cast<int>(spawnObjects.size());
        // Drawn after the release, so even in random mode the first enemy after start() appears at
        // point 0.
        if (randomSpawnPositions) currentSpawnPosition = engine().random().rangeInt(0, points);
        co_await wait(spawnWait);
        if (!randomSpawnPositions) currentSpawnPosition = (currentSpawnPosition + 1) % points;
        // Drops only after spawnWait, so until then eneCount still includes the enemy just
        // released. With startWait 3, spawnWait 1 and waveWait 4, releases fall at about 3, 8 and
        // 13.
        --eneCount;
        co_await wait(waveWait);
    }
}

}  // namespace bf
