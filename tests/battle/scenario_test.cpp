// A small battle: four soldiers behind a wall march on the enemy castle,
// meet its two defenders on the way, walk around the wall, strike the
// castle together and break it. Every death pays its reward.
#include <algorithm>
#include <map>

#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

int count(const std::map<std::string, int>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
}

TEST(BattleScenario, SoldiersGoAroundTheWallBreakTheCastleTogetherAndDeathsPay) {
    Battle b;
    ASSERT_TRUE(b.engine().loadSceneFile(BF_TEST_FIXTURES "/battle/wall_assault.json"));
    ASSERT_EQ(Battle::logLines("error"), 0u) << ::testing::PrintToString(log::last(10));
    Scene& s = b.scene();
    GameObject* keepObj = s.find("Enemy castle");
    ASSERT_NE(keepObj, nullptr);
    ObjectRef keep(keepObj);
    const Vec3 keepPos = keepObj->position();
    const float reach = keepObj->get<Castle>()->size;
    const int enemyReward = b.unit(s.find("Defender west"))->addGold;
    const int knightReward = b.unit(s.find("Knight 1"))->addGold;

    std::vector<ObjectRef> knights;
    for (GameObject* k : s.findWithTag("Knight")) knights.push_back(k);
    ASSERT_EQ(knights.size(), 4u);
    std::map<const void*, float> lastZ;  // keyed by the ref's slot, to see the wall being passed
    int mostStrikingTogether = 0;
    int frames = 0;
    bool insideWall = false, crossedThroughWall = false, goldOff = false;
    while (keep.live() && frames < 60 * 50) {
        b.step();
        ++frames;
        int striking = 0;
        for (ObjectRef& r : knights) {
            GameObject* k = r.get();
            if (!k) continue;
            const Vec3 p = k->position();
            if (std::abs(p.x) < 8 && std::abs(p.z) < 0.5f) insideWall = true;
            auto it = lastZ.find(&r);
            if (it != lastZ.end() && (it->second < 0) != (p.z < 0) && std::abs(p.x) < 8) crossedThroughWall = true;
            lastZ[&r] = p.z;
            Character* c = b.unit(k);
            if (keep.live() && c->castle == keep &&
                distance(p, keepPos) <= c->castleStoppingDistance + reach && k->get<Animator>()->getBool("Attacking"))
                ++striking;
        }
        mostStrikingTogether = std::max(mostStrikingTogether, striking);
        // Gold follows the deaths frame by frame: a death's reward is paid in its frame.
        const auto& removed = s.removedCounts();
        const int expected = enemyReward * count(removed, "Enemy soldier") + knightReward * count(removed, "Knight soldier");
        if (CharacterManager::gold != expected) goldOff = true;
    }
    ASSERT_FALSE(keep.live()) << "the castle still stands after " << frames << " frames";
    EXPECT_FALSE(insideWall);
    EXPECT_FALSE(crossedThroughWall);
    EXPECT_GE(mostStrikingTogether, 3);
    EXPECT_FALSE(goldOff);

    const auto& removed = s.removedCounts();
    EXPECT_EQ(count(removed, "Enemy soldier"), 2) << "both defenders fell on the way";
    EXPECT_GE(CharacterManager::gold, 2 * enemyReward);
    EXPECT_EQ(count(s.spawnedCounts(), "Enemy castle broken"), 1);
    b.step();
    GameObject* ruin = s.find("Enemy castle broken");
    ASSERT_NE(ruin, nullptr);
    EXPECT_NEAR(distance(ruin->position(), keepPos), 0, 1e-4);
    EXPECT_EQ(s.countWithTag("Enemy Castle"), 0u);
}

}  // namespace
}  // namespace bf::test
