// The two-player army command: gold over time, deployment on the own half,
// warnings, the bomb, selection by keys and drags, the kill list, the troop
// buttons, and input routed by the half of the screen it lands on.
#include <gtest/gtest.h>

#include "platform/engine/sequence.h"
#include "platform/ui/outline.h"
#include "platform/ui/text.h"
#include "tests/versus/versus_world.h"

namespace bf::test {
namespace {

// Counts by scene tag, so it sees every tagged unit however it was placed. A number other than 1
// means player 2.
size_t units(Versus& v, int n) { return v.scene().countWithTag(n == 1 ? "Player 1 unit" : "Player 2 unit"); }

TEST(VersusArmy, GoldGrowsToTheCeilingAndNotPastIt) {
    Versus v;
    CharacterManagerMultiplayer& c = v.command(1);
    c.maxGold = 100;
    c.addGold = 5;
    // Pairs of gold before and after one payment of 5 under a ceiling of 100. 99 stops at 100
    // instead of reaching 104, while 120, already above the ceiling, is neither raised nor cut
    // back to it.
    for (auto [before, after] : {std::pair{99.0f, 100.0f}, {100.0f, 100.0f}, {120.0f, 120.0f}, {50.0f, 55.0f}}) {
        c.gold = before;
        c.AddGold();
        EXPECT_EQ(c.gold, after) << "from " << before;
    }
}

TEST(VersusArmy, WithOnePlayerNothingIsPaidDeployedOrCharged) {
    // False switches player 2's object off before the first frame, so the match never sees both
    // players.
    Versus v(false);
    const float gold = v.command(1).gold;
    v.run(3);
    // Called directly as well, so the refusal must lie in AddGold itself and not just in whatever
    // calls it over time.
    v.command(1).AddGold();
    v.clickField(1, {-20, 0, 0});
    EXPECT_EQ(v.command(1).gold, gold);
    EXPECT_EQ(units(v, 1), 0u);
    EXPECT_EQ(v.command(1).bombProgress, 0);
}

TEST(VersusArmy, TheMiddleStripRuleAtItsEdges) {
    struct {
        bool ownHalfOnly;
        float ownX, hitX;
        // 0 allows the placement, 1 and 2 are the number of the warning to show, and -1 refuses
        // without a warning. The strip's edge belongs to neither side: for own x -42, a hit at
        // -2.5 gives 0 and one at -1.9 gives 2, but exactly -2 gives -1. An own x of 0 has no half
        // and gives -1 too.
        int expected;
    } cases[] = {{true, -42, -2.5f, 0}, {true, -42, -1.9f, 2}, {true, -42, 3, 2}, {true, -42, -2, -1},
                 {true, 42, 2.5f, 0},   {true, 42, 1, 1},       {true, 42, 2, -1},  {true, 42, -30, 1},
                 {true, 0, -10, -1},    {true, 0, 10, -1},      {false, 0, 1, 0},   {false, -42, 30, 0}};
    for (auto c : cases)
        EXPECT_EQ(CharacterManagerMultiplayer::halfTest(c.ownHalfOnly, c.ownX, c.hitX), c.expected)
            << "own x " << c.ownX << ", hit x " << c.hitX << (c.ownHalfOnly ? "" : ", anywhere");
}

struct HalfCase {
    int player;     // whose half of the screen is clicked
    float ownX;     // where that player's object stands
    float hitX;     // where on the field the click lands
    // Also the factor for the gold check: each unit placed must cost exactly one price of troop 0,
    // and a refused click must cost nothing.
    int deployed;   // units placed
    int warning;    // 0 none, else the deploy warning shown
};

class VersusHalf : public ::testing::TestWithParam<HalfCase> {};

// Clicks through each player's half: only that player acts on them.
TEST_P(VersusHalf, AClickActsForThePlayerWhoseHalfItLandsIn) {
    const HalfCase c = GetParam();
    Versus v;
    // The rule takes the own side from where the player's object stands, so moving it is enough to
    // set up a case, including x 0, which is on neither side.
    v.player(c.player).setPosition({c.ownX, 0, 0});
    const float gold = v.command(c.player).gold;
    v.clickField(c.player, {c.hitX, 0, 4});
    EXPECT_EQ(static_cast<int>(units(v, c.player)), c.deployed);
    // Compared exactly, so no payment of gold may fall within the few frames between reading the
    // gold and this line.
    EXPECT_EQ(v.command(c.player).gold, gold - static_cast<float>(c.deployed * v.command(c.player).troops[0].troopCosts));
    EXPECT_EQ(v.hud(c.player, "Unit deploy warning 1")->activeSelf(), c.warning == 1);
    EXPECT_EQ(v.hud(c.player, "Unit deploy warning 2")->activeSelf(), c.warning == 2);
    // 3 - player turns 1 into 2 and 2 into 1.
    EXPECT_EQ(units(v, 3 - c.player), 0u) << "the other player acted on this half's click";
    EXPECT_FALSE(v.hud(3 - c.player, "Unit deploy warning 1")->activeSelf());
    EXPECT_FALSE(v.hud(3 - c.player, "Unit deploy warning 2")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Halves, VersusHalf,
                         ::testing::Values(HalfCase{1, -42, -2.5f, 1, 0}, HalfCase{1, -42, -1.9f, 0, 2},
                                           HalfCase{1, -42, 3, 0, 2}, HalfCase{2, 42, 2.5f, 1, 0},
                                           HalfCase{2, 42, 1, 0, 1}, HalfCase{2, 42, -20, 0, 1},
                                           HalfCase{1, 0, -10, 0, 0}));

TEST(VersusArmy, ExactGoldBuysAndShortGoldWarnsWithoutRestarting) {
    Versus v;
    CharacterManagerMultiplayer& c = v.command(2);
    // Gold equal to the price is the edge case: the purchase must go through and leave 0, which
    // makes the next click the one that is too poor.
    c.gold = static_cast<float>(c.troops[0].troopCosts);
    v.clickField(2, {20, 0, 0});
    EXPECT_EQ(units(v, 2), 1u);
    EXPECT_EQ(c.gold, 0);
    GameObject* warning = v.hud(2, "gold warning");
    EXPECT_FALSE(warning->activeSelf());
    v.clickField(2, {22, 0, 0});
    EXPECT_TRUE(warning->activeSelf());
    EXPECT_EQ(units(v, 2), 1u);
    v.run(1.5);
    v.clickField(2, {24, 0, 0});  // within the 2 seconds: not restarted
    v.run(0.5);
    // About 2 seconds have passed since the first warning. Had the click at 1.5 seconds restarted
    // it, it would still be showing until about 3.5.
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_FALSE(v.hud(1, "gold warning")->activeSelf()) << "the other player's warning";
}

TEST(VersusArmy, BombKillsEnemiesWithinHalfItsRangeAndRecharges) {
    Versus v;
    CharacterManagerMultiplayer& c = v.command(1);
    // BombRange acts as a diameter, so the distance that counts is half of it.
    const float reach = c.BombRange * 0.5f;
    const Vec3 at{-10, 0, 0};
    // Held still (never started) so that the distances stay exact.
    auto still = [&](int n, Vec3 p) {
        CharacterMultiplayer* u = v.unit(n, p);
        if (u) u->setEnabled(false);
        return u;
    };
    // Exactly at the reach still counts as hit, while 0.01 further out does not. The two lie along
    // different axes, so the reach is checked in x and in z.
    CharacterMultiplayer* edge = still(1, {at.x + reach, 0, 0});
    CharacterMultiplayer* beyond = still(1, {at.x, 0, reach + 0.01f});
    CharacterMultiplayer* own = still(2, {at.x - 1, 0, 0});
    ASSERT_TRUE(edge && beyond && own);
    // Player 2 sets this one off, so player 1's units are the enemies and the unit of player 2,
    // just 1 from the centre, must survive.
    v.command(2).CmdSpawnExplosion(at);
    EXPECT_EQ(edge->lives, 0);
    EXPECT_GT(beyond->lives, 0);
    EXPECT_GT(own->lives, 0) << "own units are never harmed";

    // Player 1 aims with the pointer in its half and drops it with a click.
    CharacterMultiplayer* target = still(2, {at.x, 0, 0});
    // 1 is a full charge. It is set by hand to avoid running the world until the bomb is ready.
    c.bombProgress = 1;
    c.placeBomb();
    v.engine().input().setPointer(v.screenPoint(1, at));
    // One frame with the pointer in place lets the range marker move under it before the click
    // that drops the bomb.
    v.step();
    GameObject* aim = c.bombRange.get();
    ASSERT_NE(aim, nullptr);
    EXPECT_TRUE(aim->activeSelf());
    EXPECT_NEAR(aim->position().x, at.x, 0.05f);
    v.clickField(1, at);
    EXPECT_FALSE(c.isPlacingBomb);
    EXPECT_FALSE(aim->activeSelf());
    // The frames of the click itself may already have added some charge, so this is a bound and
    // not a comparison with 0.
    EXPECT_LT(c.bombProgress, 0.1f) << "a landed bomb charges from 0";
    EXPECT_EQ(target->lives, 0);
}

TEST(VersusArmy, BombAimCancelledOverTheHudKeepsTheCharge) {
    Versus v;
    CharacterManagerMultiplayer& c = v.command(1);
    c.bombProgress = 1;
    c.placeBomb();
    // The top bar lies over the field: a click there hits both.
    GameObject* bar = v.hud(1, "Kills list");
    // The bar has to take part in pointer hits, or the click would count as one on the field and
    // drop the bomb.
    bar->get<UiRect>()->raycastTarget = true;
    v.click(bar->get<UiRect>()->screenRect().center());
    EXPECT_FALSE(c.isPlacingBomb);
    EXPECT_EQ(c.bombProgress, 1);
}

TEST(VersusArmy, EachPlayersKeysSelectAndDeselectItsOwnUnits) {
    Versus v;
    CharacterMultiplayer* a = v.unit(1, {-20, 0, 0});
    CharacterMultiplayer* b = v.unit(2, {20, 0, 0});
    v.step();
    // Space and x belong to player 1, return and delete to player 2. Both share one keyboard, so
    // each press also checks that the other army stays as it was.
    v.pressKey("space");
    EXPECT_TRUE(v.command(1).selectionMode);
    EXPECT_FALSE(v.command(2).selectionMode);
    v.pressKey("return");
    EXPECT_TRUE(v.command(2).selectionMode);
    // Set directly on both units, so that each deselecting key has a selected unit of the other
    // player it must leave alone.
    a->selected = b->selected = true;
    v.pressKey("delete");
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    v.pressKey("x");
    EXPECT_FALSE(a->selected);
    // The same key leaves the mode again. pressKey lets go of the key at its end, so this counts
    // as a new press.
    v.pressKey("space");
    EXPECT_FALSE(v.command(1).selectionMode);
}

TEST(VersusArmy, SecondDragAddsToTheFirstAndOrdersGoToTheDragger) {
    Versus v;
    CharacterMultiplayer* a = v.unit(1, {-20, 0, -8});
    CharacterMultiplayer* b = v.unit(1, {-20, 0, 8});
    CharacterMultiplayer* enemy = v.unit(2, {20, 0, 0});
    v.step();
    v.command(1).selectCharacters();
    // Player 2 is put into selecting too, so a drag or an order that reached the wrong command
    // would have a willing taker.
    v.command(2).selectCharacters();
    // Draws a box 50 pixels square around the unit in three frames: press at one corner, move to
    // the opposite one, release. Each change needs its own beginFrame and step, or the press and
    // the release would fall into one frame and leave no drag.
    auto drag = [&](Vec3 around) {
        Input& in = v.engine().input();
        Vec2 s = v.screenPoint(1, around);
        in.beginFrame();
        in.setPointer({s.x - 25, s.y - 25});
        in.setButton(PointerButton::Primary, true);
        v.step();
        in.beginFrame();
        in.setPointer({s.x + 25, s.y + 25});
        v.step();
        in.beginFrame();
        in.setButton(PointerButton::Primary, false);
        v.step();
    };
    drag(a->gameObject().position());
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    drag(b->gameObject().position());
    // Nothing is deselected between the drags, so the first unit must still be selected after a
    // box that holds just the second.
    EXPECT_TRUE(a->selected && b->selected);
    EXPECT_FALSE(enemy->selected);
    // A right click in player 1's half sends player 1's selected units.
    v.clickField(1, {-10, 0, 0}, PointerButton::Secondary);
    // 3 is the order code for walking to a clicked point.
    EXPECT_EQ(a->destination, 3);
    EXPECT_EQ(b->destination, 3);
    EXPECT_NE(enemy->destination, 3);
    EXPECT_TRUE(v.command(1).target->activeSelf());
}

TEST(VersusArmy, TwoFingersOnTheTwoHalvesDeployAtOnce) {
    Versus v;
    Input& in = v.engine().input();
    in.beginFrame();
    // Both fingers go down before the same step, so neither half can win by being handled first in
    // an earlier frame.
    in.setFinger(1, v.screenPoint(1, {-20, 0, 0}), true);
    in.setFinger(2, v.screenPoint(2, {20, 0, 0}), true);
    v.step();
    EXPECT_EQ(units(v, 1), 1u);
    EXPECT_EQ(units(v, 2), 1u);
    // Held fingers place nothing more; a new finger does.
    in.beginFrame();
    // Fingers 1 and 2 are still down here. Player 1's count must stay at 1, and player 2's may
    // grow by the new finger alone, from 1 to 2.
    in.setFinger(3, v.screenPoint(2, {22, 0, 4}), true);
    v.step();
    EXPECT_EQ(units(v, 1), 1u);
    EXPECT_EQ(units(v, 2), 2u);
    in.beginFrame();
    for (long id : {1, 2, 3}) in.setFinger(id, {0, 0}, false);
    v.step();
    // The list is read after a further frame has begun, so a finger may still be listed in the
    // frame in which it is lifted.
    in.beginFrame();
    v.step();
    EXPECT_TRUE(in.fingers().empty());
}

TEST(VersusArmy, KillListNamesTheTroopInCapitals) {
    Versus v;
    // The first argument is the tag of the unit that died. A death on player 2's side adds to
    // player1kills and to the list, one on player 1's side adds to player2kills alone, and an
    // untagged one changes nothing.
    v.command(1).RpcEnemyUnitKilled("Player 2 unit", "Archer");
    v.command(1).RpcEnemyUnitKilled("Player 1 unit", "soldier");
    v.command(1).RpcEnemyUnitKilled("Untagged", "soldier");
    GameObject* list = v.hud(1, "Kills list");
    ASSERT_EQ(list->children().size(), 1u) << "only enemy deaths are listed";
    EXPECT_EQ(list->children()[0]->getInChildren<Text>(true)->text, "ENEMY ARCHER KILLED");
    EXPECT_EQ(v.command(1).player1kills, 1);
    EXPECT_EQ(v.command(1).player2kills, 1);
}

TEST(VersusArmy, TroopButtonOutlineFollowsTheChoice) {
    Versus v;
    auto outlined = [&](int player, const char* name) {
        return v.hud(player, "Character buttons")->child(name)->get<Outline>()->enabled();
    };
    // Troop 0 is the choice a battle starts with.
    EXPECT_TRUE(outlined(1, "0"));
    EXPECT_FALSE(outlined(1, "2"));
    GameObject* b2 = v.hud(1, "Character buttons")->child("2");
    v.click(b2->get<UiRect>()->screenRect().center());
    EXPECT_EQ(v.command(1).selectedUnit, 2);
    EXPECT_TRUE(outlined(1, "2"));
    EXPECT_FALSE(outlined(1, "0"));
    // Each player has a choice of its own, so player 1's click must not move player 2's.
    EXPECT_EQ(v.command(2).selectedUnit, 0);
    EXPECT_TRUE(outlined(2, "0"));
    // rfind from position 0 yields 0 just when the text begins with this string, so whatever
    // follows the lives is left open.
    EXPECT_EQ(b2->getInChildren<Text>(true)->text.rfind("Price: 70\n Damage: 9\n Lives: 70", 0), 0u);
}

}  // namespace
}  // namespace bf::test
