// The two-player unit: its order codes, the castle strike that an enemy
// does not break off, walk orders, castle choice by number, death reports,
// and the bowman's arrows.
#include <gtest/gtest.h>

#include "battle/arrow.h"
#include "platform/nav/nav_agent.h"
#include "tests/versus/versus_world.h"
#include "versus/archer_multiplayer.h"

namespace bf::test {
namespace {

// Player 2's castle "1" stands at (52, 0, -12); its strike reach is
// castleStoppingDistance + size around it.
constexpr Vec3 kCastle{52, 0, -12};

TEST(VersusUnit, FirstFrameHasNoOrderThenItMarchesOrStrikes) {
    struct {
        Vec3 at;
        int code;
    } cases[] = {{{-20, 0, 0}, 2}, {{kCastle.x - 6.5f, 0, kCastle.z}, 4}};
    for (auto c : cases) {
        Versus v;
        CharacterMultiplayer* u = v.unit(1, c.at);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->destination, 0);
        v.step();  // its first frame: no movement order yet
        EXPECT_EQ(u->destination, c.code) << "at x " << c.at.x;
        EXPECT_TRUE(u->castle.live());
        EXPECT_EQ(u->castle->name(), "1");
    }
}

TEST(VersusUnit, CastleStrikeGoesOnWithAnEnemyInReach) {
    Versus v;
    CharacterMultiplayer* u = v.unit(1, {kCastle.x - 6.5f, 0, kCastle.z});
    v.run(0.5);
    ASSERT_EQ(u->destination, 4);
    CharacterMultiplayer* enemy = v.unit(2, {kCastle.x - 8.5f, 0, kCastle.z + 2});
    enemy->setEnabled(false);  // stands where it was put
    const float castleBefore = v.castle(2, "1")->lives;
    v.run(1);
    EXPECT_EQ(u->currentTarget.get(), &enemy->gameObject());
    EXPECT_EQ(u->destination, 4);
    EXPECT_NEAR(v.castle(2, "1")->lives, castleBefore - u->damage * 1.0f, u->damage * 0.05f);
}

TEST(VersusUnit, StrikeLandsInTheFrameItLeavesReachThenItMarches) {
    Versus v;
    CharacterMultiplayer* u = v.unit(1, {kCastle.x - 6.5f, 0, kCastle.z});
    v.run(0.5);
    ASSERT_EQ(u->destination, 4);
    u->castleStoppingDistance = -100;  // the castle is out of reach from now on
    const float before = v.castle(2, "1")->lives;
    v.step();
    EXPECT_NEAR(v.castle(2, "1")->lives, before - u->damage * static_cast<float>(Versus::kDt), 1e-3);
    EXPECT_EQ(u->destination, 2);
    v.step();
    EXPECT_NEAR(v.castle(2, "1")->lives, before - u->damage * static_cast<float>(Versus::kDt), 1e-3);
}

TEST(VersusUnit, WalkOrderEndsOnlyWhenStillAndNearOrOutOfSelectionMode) {
    Versus v;
    v.command(1).selectionMode = true;
    CharacterMultiplayer* u = v.unit(1, {-20, 0, 0});
    v.step(2);
    // A point where it stands: done as soon as it is still.
    u->agent->stop();
    u->goToClickedPosition(u->gameObject().position());
    EXPECT_EQ(u->destination, 3);
    v.run(0.2);
    EXPECT_FALSE(u->goingToClickedPos);

    // A far point: under way while it walks, and while it is held still far from it.
    u->goToClickedPosition({-5, 0, 0});
    v.run(0.5);
    EXPECT_TRUE(u->goingToClickedPos);
    EXPECT_EQ(u->destination, 3);
    u->agent->stop();
    v.run(0.5);
    ASSERT_LT(u->agent->velocity().sqrLength(), 1e-10f);
    EXPECT_TRUE(u->goingToClickedPos) << "ended far from the point in selection mode";
    // Out of selection mode a still unit ends its walk wherever it is.
    v.command(1).selectionMode = false;
    v.step();
    EXPECT_FALSE(u->goingToClickedPos);
    v.step();
    EXPECT_NE(u->destination, 3);
}

TEST(VersusUnit, TwoPlayerBowmanKeepsItsStoppingDistanceOnAWalk) {
    Versus v;
    CharacterMultiplayer* u = v.unit(1, {-20, 0, 0}, 2);
    ASSERT_TRUE(u && u->gameObject().get<ArcherMultiplayer>());
    v.step();
    const float own = u->agent->stoppingDistance;
    u->goToClickedPosition({-10, 0, 0});
    EXPECT_EQ(u->agent->stoppingDistance, own);
    EXPECT_GT(own, 2.0f);
}

TEST(VersusUnit, CastleTakenByItsNumberAmongTheEnemysCastles) {
    Versus v;
    CharacterMultiplayer* u = v.unit(1, {-20, 0, 0});
    v.step(2);
    GameObject* three = v.scene().create("3");
    three->setTag("Player 2 castle");
    three->setPosition({30, 0, 30});
    u->RpcSetClosestCastle({30, 0, 30}, 3);
    EXPECT_EQ(u->castle.get(), three);
    EXPECT_EQ(u->castleAttackPosition, (Vec3{30, 0, 30}));
    // A unit of neither side takes the new position but keeps its castle.
    u->gameObject().setTag("Untagged");
    u->RpcSetClosestCastle({1, 0, 1}, 1);
    EXPECT_EQ(u->castle.get(), three);
    EXPECT_EQ(u->castleAttackPosition, (Vec3{1, 0, 1}));
}

TEST(VersusUnit, DeathIsReportedToEachShownPlayerAndPaysNoGold) {
    for (int shown : {2, 1, 0}) {
        Versus v;
        CharacterMultiplayer* u = v.unit(2, {20, 0, 0}, 1);
        v.step();
        if (shown < 2) versus::playerCamera(v.player(2))->gameObject().setActive(false);
        if (shown < 1) versus::playerCamera(v.player(1))->gameObject().setActive(false);
        const float gold1 = v.command(1).gold, gold2 = v.command(2).gold;
        u->lives = 0.5f;
        v.step();
        EXPECT_EQ(v.scene().countWithTag("Player 2 unit"), 0u);
        EXPECT_EQ(v.command(1).player1kills, shown >= 1 ? 1 : 0) << shown << " shown";
        EXPECT_EQ(v.command(2).player1kills, shown >= 2 ? 1 : 0) << shown << " shown";
        EXPECT_EQ(v.command(1).player2kills + v.command(2).player2kills, 0);
        EXPECT_EQ(v.command(1).gold, gold1);
        EXPECT_EQ(v.command(2).gold, gold2);
        EXPECT_EQ(v.scene().spawnedCounts().at("Death effect"), 1);
    }
}

TEST(VersusUnit, BowmanHurtsItsFoeAndItsArrowsNeverStick) {
    Versus v;
    v.unit(1, {-8, 0, 0}, 2);
    CharacterMultiplayer* soldier = v.unit(2, {8, 0, 0}, 0);
    soldier->setEnabled(false);  // a still target
    const float lives = soldier->lives;
    v.run(6);
    EXPECT_LT(soldier->lives, lives);
    const auto& spawned = v.scene().spawnedCounts();
    ASSERT_TRUE(spawned.count("Arrow")) << "the bowman never shot";
    EXPECT_TRUE(v.scene().removedCounts().count("Arrow")) << "no arrow was removed on the ground or after 5 s";
    for (GameObject* o : v.scene().allObjects())
        if (auto* a = o->get<Arrow>()) {
            EXPECT_FALSE(a->arrowOwner.live());
            EXPECT_EQ(o->parent(), nullptr) << "an arrow stuck in something";
        }
}

}  // namespace
}  // namespace bf::test
