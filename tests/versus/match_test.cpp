// The match: waiting for both players, the connection screen, the castle
// HUD from each side, the end and each player's own result panel.
#include <gtest/gtest.h>

#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/versus/versus_world.h"

namespace bf::test {
namespace {

// A missing object or one without a Text gives a readable mismatch instead of a crash.
std::string textOf(GameObject* o) { return o && o->get<Text>() ? o->get<Text>()->text : "<none>"; }

TEST(VersusMatch, OnePlayerHoldsTimeThenTheSecondStartsItAndTheScreenFades) {
    Versus v(false);
    GameObject* screen = GameManagerMultiplayer::connectionPanel.get();
    ASSERT_NE(screen, nullptr);
    // Frames go by for a second, but at time scale 0 the battle's duration must not move.
    v.run(1);
    EXPECT_EQ(v.engine().timeScale(), 0);
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_EQ(screen->get<CanvasGroup>()->alpha, 1);
    EXPECT_EQ(v.match(1).battleDuration, 0);

    // Switching the object on stands for the second player joining.
    v.player(2).setActive(true);
    v.step();
    EXPECT_EQ(v.engine().timeScale(), 1);
    const float fadespeed = v.match(1).fadespeed;
    // The fade takes 1 / fadespeed seconds. At 0.9 of that a little of the screen is left, and the
    // 0.2 added below carries it to 1.1, past the end.
    v.run(0.9 / fadespeed);
    EXPECT_TRUE(screen->activeSelf()) << "faded out before 1 / fadespeed";
    EXPECT_GT(screen->get<CanvasGroup>()->alpha, 0);
    v.run(0.2 / fadespeed);
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_GT(v.match(1).battleDuration, 0);
}

TEST(VersusMatch, PlayersAreSetUpInOrder) {
    Versus v;
    // Versus tells the two commands apart by this flag, so the checks below tie the host to the
    // left side of the field and of the screen.
    EXPECT_TRUE(v.command(1).host);
    EXPECT_FALSE(v.command(2).host);
    EXPECT_LT(v.player(1).position().x, 0);
    EXPECT_EQ(v.scene().countWithTag("Player 1 castle"), 2u);
    EXPECT_EQ(v.scene().countWithTag("Player 2 castle"), 2u);
    for (GameObject* c : v.scene().findWithTag("Player 1 castle")) EXPECT_LT(c->position().x, 0);
    for (GameObject* c : v.scene().findWithTag("Player 2 castle")) EXPECT_GT(c->position().x, 0);
    // Each half of the screen shows its own player's camera and HUD.
    EXPECT_EQ(versus::playerCamera(v.player(1))->viewport, (Rect{0, 0, 0.5f, 1}));
    EXPECT_EQ(versus::playerCamera(v.player(2))->viewport, (Rect{0.5f, 0, 0.5f, 1}));
    // 640 is the x of the border between the two halves.
    EXPECT_LT(v.hud(1, "Gold text")->get<UiRect>()->screenRect().center().x, 640);
    EXPECT_GT(v.hud(2, "Gold text")->get<UiRect>()->screenRect().center().x, 640);
}

TEST(VersusMatch, CastleHudFromEachSideTruncatedAndNeverNegative) {
    Versus v;
    v.castle(1, "1")->lives = 149.7f;
    // Each castle is cut off at 0 before the sum, so the side's strength stays 149.7 and does not
    // drop to 109.7.
    v.castle(1, "2")->lives = -40;  // counts as 0
    v.castle(2, "1")->lives = 1000;
    v.castle(2, "2")->lives = 500;
    v.step();
    EXPECT_FLOAT_EQ(v.match(1).player1CastleStrength, 149.7f);
    // Cut, not rounded, which would give 150. Each HUD has its own player's castles on the left,
    // so the same number appears on the right for player 2.
    EXPECT_EQ(textOf(v.hud(1, "Left castle strength text")), "149");
    EXPECT_EQ(textOf(v.hud(1, "Right castle strength text")), "1500");
    EXPECT_EQ(textOf(v.hud(2, "Left castle strength text")), "1500");
    EXPECT_EQ(textOf(v.hud(2, "Right castle strength text")), "149");
    // Player 1 red, player 2 blue, whichever side of the HUD.
    EXPECT_EQ(v.hud(1, "Left castle strength bar")->get<Image>()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(v.hud(2, "Left castle strength bar")->get<Image>()->color, (Color{0, 0, 1, 1}));
    // The bar uses the untruncated strength. The tolerance is tight enough to tell 149.7 / 3000
    // from 149 / 3000, which differ by about 0.0002.
    EXPECT_NEAR(v.hud(2, "Right castle strength bar")->get<Image>()->fillAmount, 149.7f / 3000, 1e-4);
}

struct EndCase {
    float p1Castle, p2Castle;
    const char* p1Title;
    const char* p2Title;
};

class VersusEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(VersusEnd, EachPlayerSeesTheResultFromItsSide) {
    const EndCase c = GetParam();
    Versus v;
    v.command(1).player1kills = 4;
    v.command(1).player2kills = 7;
    // One call on player 1's match fills both result panels. Player 2 sees the two kill counts
    // swapped, and 73.36 is rounded to one decimal.
    v.match(1).RpcEndBattle(c.p1Castle, c.p2Castle, 73.36f, 4, 7);
    EXPECT_TRUE(GameManagerMultiplayer::battleEnded);
    EXPECT_EQ(textOf(v.hud(1, "result title")), c.p1Title);
    EXPECT_EQ(textOf(v.hud(2, "result title")), c.p2Title);
    EXPECT_EQ(textOf(v.hud(1, "duration")), "73.4s");
    EXPECT_EQ(textOf(v.hud(1, "killed enemies")), "4");
    EXPECT_EQ(textOf(v.hud(1, "killed allies")), "7");
    EXPECT_EQ(textOf(v.hud(2, "killed enemies")), "7");
    EXPECT_EQ(textOf(v.hud(2, "killed allies")), "4");
    // A later call changes nothing.
    v.match(1).endBattle(0, 100, 5, 0, 0);
    // Called on both matches, as either could overwrite the panels with the opposite winner and a
    // duration of 5.
    v.match(2).endBattle(0, 100, 5, 0, 0);
    EXPECT_EQ(textOf(v.hud(1, "result title")), c.p1Title);
    EXPECT_EQ(textOf(v.hud(2, "duration")), "73.4s");
}

// A side needs castle strength above 0 to win. With both fallen, both lose, and of -5 and -1 the
// higher value wins nothing.
INSTANTIATE_TEST_SUITE_P(Results, VersusEnd,
                         ::testing::Values(EndCase{100, 0, "VICTORY", "DEFEAT"}, EndCase{0, 100, "DEFEAT", "VICTORY"},
                                           EndCase{0, 0, "DEFEAT", "DEFEAT"}, EndCase{-5, -1, "DEFEAT", "DEFEAT"}));

TEST(VersusMatch, FallenCastlesEndTheBattleThenThePanelFadesInAndTimeStops) {
    Versus v;
    v.run(0.5);
    // Both of player 2's castles have to fall, as the strength that decides is their sum.
    for (const char* n : {"1", "2"}) v.castle(2, n)->lives = 0;
    v.step();
    ASSERT_TRUE(GameManagerMultiplayer::battleEnded);
    const float duration = v.match(1).battleDuration;
    GameObject* panel = v.hud(1, "Battle result");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_LT(panel->get<CanvasGroup>()->alpha, 0.1f);
    // Time must go on while the panel fades in and stops once it is fully shown. The duration is
    // read before that, to show that it stands still even while time runs.
    EXPECT_EQ(v.engine().timeScale(), 1);
    v.run(1.0 / v.match(1).fadespeed + 0.1);
    EXPECT_EQ(panel->get<CanvasGroup>()->alpha, 1);
    EXPECT_EQ(v.engine().timeScale(), 0);
    EXPECT_FLOAT_EQ(v.match(1).battleDuration, duration) << "the duration stops with the result";
    EXPECT_EQ(textOf(v.hud(1, "result title")), "VICTORY");
    EXPECT_EQ(textOf(v.hud(2, "result title")), "DEFEAT");
}

TEST(VersusMatch, ResultButtonsPlayAgainOrGoToTheMenu) {
    Versus v;
    v.match(1).RpcEndBattle(100, 0, 10, 0, 0);
    // Leaves time for the panel to fade in, so the buttons are clicked on a finished result
    // screen.
    v.run(2);
    v.clickHud(2, "Play again");
    v.step();
    EXPECT_EQ(v.engine().currentSceneIndex(), 1);
    // The flag is static and outlives the scene, so the new battle has to clear it or it would
    // count as already over.
    EXPECT_FALSE(GameManagerMultiplayer::battleEnded) << "the battle starts over";
    // The first world is back in a running battle, so the menu button gets a finished one of its
    // own. Scene 0 is the menu and scene 1 the two-player battle.
    Versus again;
    again.match(1).RpcEndBattle(0, 100, 10, 0, 0);
    again.run(2);
    again.clickHud(1, "Main menu");
    EXPECT_EQ(again.engine().currentSceneIndex(), 0);
}

}  // namespace
}  // namespace bf::test
