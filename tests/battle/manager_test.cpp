// The battle manager on a small HUD fixture: castle strength on the HUD,
// the end sequences, the stored level unlock and the HUD buttons.
#include <gtest/gtest.h>

#include "battle/castle.h"
#include "battle/character_manager.h"
#include "battle/manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/headless/headless_backend.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Runs the battle manager on a HUD scene loaded from a fixture file. The constructor registers the
// end sounds, loads the scene and takes one step, so a test begins after the manager's start.
// Tests then change castle lives or call the manager's button methods, let time pass and read
// panels, texts and stored settings. shown() asks whether the scene finds an object by name, and
// the tests take a hidden one as not found. Results such as Manager::victory and
// CharacterManager::gold are static, so fixtures in one process share them.
struct Battle {
    explicit Battle(int sceneIndex = 5) {
        w.engine().templates().addSound("victory");
        w.engine().templates().addSound("defeat");
        ok = w.engine().loadSceneFile(std::string(BF_TEST_FIXTURES) + "/battle/manager_hud.json", sceneIndex);
        manager = w.scene().find("Manager")->get<Manager>();
        w.step();  // start routine and the first per-frame step
    }
    GameObject* find(const char* n) { return w.scene().find(n); }
    bool shown(const char* n) { return find(n) != nullptr; }
    Castle* castle(const char* n) { return find(n)->get<Castle>(); }
    std::string text(const char* n) { return find(n)->getInChildren<Text>(true)->text; }
    int played(const char* clip) {
        auto& p = static_cast<HeadlessBackend&>(w.engine().backend()).played();
        auto it = p.find(clip);
        return it == p.end() ? 0 : it->second;
    }
    test::World w;
    bool ok = false;
    Manager* manager = nullptr;
};

TEST(Manager, ShowsCastleStrengthAsTruncatedTextAndBarShare) {
    Battle b;
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.text("Player castle strength text"), "200");
    // 99.7 shows as 99, cut and not rounded. The bars divide by the starting strength: 50 / 200 is
    // 0.25, and 99.7 gives 0.997 because the enemy began at 100.
    b.castle("Enemy castle")->lives = 99.7f;
    b.castle("Player castle")->lives = 50;
    b.w.step();
    EXPECT_EQ(b.text("Enemy castle strength text"), "99");
    EXPECT_FLOAT_EQ(b.find("Player castle strength bar")->get<Image>()->fillAmount, 0.25f);
    EXPECT_NEAR(b.find("Enemy castle strength bar")->get<Image>()->fillAmount, 0.997f, 1e-5);
}

TEST(Manager, StartFadeShowsTheGamePanelOnce) {
    Battle b;  // alpha 1, fadespeed 2: half a second
    EXPECT_FALSE(b.shown("Game panel"));
    EXPECT_FALSE(b.shown("Start title"));
    b.w.run(0.6);
    EXPECT_TRUE(b.shown("Game panel"));
    EXPECT_FALSE(b.shown("Start panel"));
    EXPECT_EQ(b.w.engine().timeScale(), 1);
}

TEST(Manager, VictoryWaitsTwoSecondsThenRecordsTheLevelOnce) {
    Battle b;
    b.castle("Enemy castle")->lives = 0;
    b.w.step();
    EXPECT_TRUE(Manager::victory);
    // Nothing shows after 1.9 seconds; the further 0.2 carries the wait past 2.
    b.w.run(1.9);
    EXPECT_FALSE(b.shown("Victory panel"));
    b.w.run(0.2);
    EXPECT_TRUE(b.shown("Victory panel"));
    EXPECT_FALSE(b.shown("Game panel"));
    EXPECT_FALSE(b.shown("Top bar"));
    EXPECT_EQ(b.w.engine().timeScale(), 0);
    EXPECT_EQ(b.played("victory"), 1);
    // The stored level is the scene index less one: 5 gives 4.
    EXPECT_EQ(b.w.engine().prefs().getInt("LevelOpen"), 4);
    // The panel set the time scale to 0. Time runs again here so that a second 2-second wait, if
    // one had begun, would end within the next 3.
    b.w.engine().setTimeScale(1);
    b.w.run(3);
    EXPECT_EQ(b.played("victory"), 1);  // the flag stays set, the sequence ran once
    EXPECT_TRUE(log::contains("level Complete"));
}

TEST(Manager, LevelOpenNeverDecreases) {
    // The larger of the old value and 4 is kept: 0 and 3 rise to 4, 4 stays, and 6 is not lowered.
    for (int before : {0, 3, 4, 6}) {
        Battle b;  // scene index 5
        b.w.engine().prefs().setInt("LevelOpen", before);
        b.castle("Enemy castle")->lives = 0;
        b.w.run(2.2);
        EXPECT_EQ(b.w.engine().prefs().getInt("LevelOpen"), std::max(before, 4)) << before;
    }
}

TEST(Manager, PauseHoldsTheEndWaitAndResumeLetsItFinish) {
    Battle b;
    b.castle("Player castle")->lives = -5;
    b.w.step();
    b.w.run(1.0);
    b.manager->Pause();
    EXPECT_TRUE(b.shown("Pause panel"));
    // These 5 seconds do not count. The wait holds at about 1.0, reaches 1.9 with the next run and
    // passes 2 with the last 0.2.
    b.w.run(5);
    EXPECT_FALSE(b.shown("Game over panel"));
    b.manager->Resume();
    b.w.run(0.9);
    EXPECT_FALSE(b.shown("Game over panel"));
    b.w.run(0.2);
    EXPECT_TRUE(b.shown("Game over panel"));
    EXPECT_EQ(b.played("defeat"), 1);
    EXPECT_TRUE(log::contains("level Pause"));
}

TEST(Manager, BothCastlesFallingTogetherIsADefeatOnly) {
    Battle b;
    // Lower than the 4 a victory would store, so a victory sequence run by mistake would change
    // it.
    b.w.engine().prefs().setInt("LevelOpen", 1);
    b.castle("Player castle")->lives = 0;
    b.castle("Enemy castle")->lives = 0;
    b.w.run(3);
    EXPECT_TRUE(b.shown("Game over panel"));
    EXPECT_FALSE(b.shown("Victory panel"));
    EXPECT_EQ(b.played("defeat"), 1);
    EXPECT_EQ(b.played("victory"), 0);
    EXPECT_EQ(b.w.engine().prefs().getInt("LevelOpen"), 1);
}

TEST(Manager, SurrenderShowsTheGameOverPanelAtOnce) {
    Battle b;
    b.manager->surrender();
    // Two frames are far short of the 2-second wait, which surrender skips.
    b.w.step(2);
    EXPECT_TRUE(b.shown("Game over panel"));
    EXPECT_TRUE(Manager::isSurrenderd);
    // The castle still stands: the panel must not say it fell.
    EXPECT_EQ(b.text("Body"), "You surrendered.");
}

TEST(Manager, AFallenCastleKeepsThePanelsOwnLine) {
    Battle b;
    b.castle("Player castle")->lives = 0;
    b.w.run(3);
    ASSERT_TRUE(b.shown("Game over panel"));
    // Without a surrender the panel's text is left as the scene has it.
    EXPECT_EQ(b.text("Body"), "Your castle has fallen.");
}

TEST(Manager, NoPlayerCastleIsAnImmediateDefeat) {
    Battle b;
    b.w.scene().remove(b.find("Player castle"));
    b.w.step(2);  // gone at the end of the first frame
    EXPECT_TRUE(Manager::gameOver);
    // With no castle to add up, the strength is 0, which counts as a defeat.
    EXPECT_EQ(b.text("Player castle strength text"), "0");
}

TEST(Manager, PlayWithoutTroopsChangesNothing) {
    Battle b;
    // With no troop placed the battle does not begin, so the setup buttons and panel stay up.
    b.manager->Play();
    EXPECT_TRUE(b.shown("Play"));
    EXPECT_TRUE(b.shown("Reset"));
    EXPECT_TRUE(b.shown("Character panel"));
}

TEST(Manager, ResetRestoresGoldRemovesTroopsAndReshowsBoxes) {
    Battle b;
    // Set after the fixture's first step, so the manager's start cannot overwrite them.
    CharacterManager::initialGold = 300;
    CharacterManager::gold = 40;
    Manager::totalPlayers = 2;
    GameObject* k = b.w.scene().create("placed");
    k->setTag("Knight");
    b.find("Box 2")->setActive(false);
    b.manager->Reset();
    // Removed objects leave at the end of a frame, so the Knight count needs this step.
    b.w.step();
    EXPECT_EQ(CharacterManager::gold, 300);
    EXPECT_EQ(Manager::totalPlayers, 0);
    EXPECT_EQ(b.w.scene().countWithTag("Knight"), 0u);
    EXPECT_TRUE(b.shown("Box 2"));
}

TEST(Manager, UnitsLabelCountsBothSides) {
    Battle b;
    // Bare objects are enough, because the label counts by tag.
    for (const char* tag : {"Knight", "Knight", "Enemy"}) b.w.scene().create("u")->setTag(tag);
    b.w.step();
    EXPECT_EQ(b.text("Amount of units label"), "Player Units: 2  |  Enemy Units: 1  |  Selected Units: 0");
}

TEST(Manager, MinimapFrameAndToggles) {
    Battle b;
    b.w.run(0.6);  // start panel gone
    ASSERT_EQ(b.w.engine().gui().boxes().size(), 1u);
    Rect r = b.w.engine().gui().boxes()[0].rect;
    // The frame is a share of a 1280 by 720 screen and ends at its right edge: 0.795 + 0.205 = 1.
    EXPECT_FLOAT_EQ(r.x, 0.795f * 1280);
    EXPECT_FLOAT_EQ(r.y, 0.69f * 720);
    EXPECT_FLOAT_EQ(r.w, 0.205f * 1280);
    EXPECT_TRUE(b.shown("Minimap view"));
    b.manager->showHideMinimap();
    EXPECT_EQ(b.text("Show/hide minimap"), "+");
    // The label has changed already, but the frame is drawn per step, so its absence shows after
    // one.
    b.w.step();
    EXPECT_TRUE(b.w.engine().gui().boxes().empty());
    EXPECT_FALSE(b.shown("Minimap view"));
    b.manager->showHideUnits();
    EXPECT_FALSE(b.shown("Character panel"));
    EXPECT_EQ(b.text("Show/hide units"), "+");
}

}  // namespace
}  // namespace bf
