// The main menu and the level selection on their real scenes: what opens,
// what each button loads, the stored "LevelOpen", the advertising at
// start, the exit-dialog plugin on Android and nothing of it elsewhere.
#include <gtest/gtest.h>

#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "frontend/slider_menu.h"
#include "platform/ads/ad_sdk.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_list.h"
#include "platform/engine/templates.h"
#include "platform/engine/url_opener.h"
#include "platform/headless/headless_backend.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/scrollbar.h"
#include "services/ads_controller.h"
#include "tests/frontend/menu_fixture.h"

namespace bf {
namespace {

using test::MenuWorld;

// Plays through the real menu scenes and checks where each action leads. A test first sets the
// stored preferences or the plugin bridge, then loads a scene, because the scene reads them as it
// starts. It then taps or presses a key, steps the world so that a requested scene change can
// happen, and reads the scene index, store, log, backend or plugin calls. Build index 0 is the
// main menu, 1 the two-player battle, 2 the level selection, 3 to 22 the twenty levels and 23 the
// scene after the last one. The small helpers read whether a level shows its lock and whether its
// button works.
bool lockShown(Scene& s, int level) {
    GameObject* b = s.find("Level " + std::to_string(level));
    return b && b->firstChild() && b->firstChild()->activeSelf();
}

// A missing object or a missing Button reads as off instead of crashing the test.
bool buttonOn(Scene& s, int level) {
    GameObject* b = s.find("Level " + std::to_string(level));
    return b && b->get<Button>() && b->get<Button>()->enabled();
}

int openLevels(Scene& s) {
    int n = 0;
    for (int level = 1; level <= 20; ++level) {
        // Lock and button must be opposites. A level whose object is missing gives false for both,
        // so it fails here too.
        EXPECT_EQ(buttonOn(s, level), !lockShown(s, level)) << "level " << level << " half unlocked";
        n += buttonOn(s, level);
    }
    return n;
}

using Selection = MenuWorld;

TEST_F(Selection, FirstRunOpensLevelOneOnly) {
    load(2);
    EXPECT_EQ(openLevels(scene()), 1);
    EXPECT_TRUE(buttonOn(scene(), 1));
    EXPECT_EQ(engine().prefs().getInt("LevelOpen"), 1);
    // The bare stored number first, then the number in use.
    auto lines = log::captured();
    // The search compares whole lines, so a "0" inside a longer message does not match.
    auto zero = std::find(lines.begin(), lines.end(), "0");
    auto one = std::find(lines.begin(), lines.end(), "levelOPn..... = 1");
    ASSERT_NE(zero, lines.end());
    ASSERT_NE(one, lines.end());
    EXPECT_LT(zero, one);
}

TEST_F(Selection, StoredLevelsUnlockAsFarAsTheTwentyButtons) {
    struct Case {
        // The level count in use and the stored number can differ: 21 opens twenty and is written
        // back as 20, while 1000 also opens twenty but stays 1000 in the store, and -5 opens one
        // and stays -5.
        int stored, open, storedAfter;
    };
    // 21 is what winning level 20 stores; 22, 1000 and -5 come only from a
    // damaged or hand-edited store and must not reach past the buttons.
    const Case cases[] = {{5, 5, 5}, {21, 20, 20}, {20, 20, 20}, {22, 20, 22}, {1000, 20, 1000}, {-5, 1, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        engine().prefs().setInt("LevelOpen", c.stored);
        load(2);
        EXPECT_EQ(openLevels(scene()), c.open);
        EXPECT_EQ(scene().find("Level selection")->get<LevelSelection1>()->levelOpen, c.open);
        EXPECT_EQ(engine().prefs().getInt("LevelOpen"), c.storedAfter);
    }
}

TEST_F(Selection, LevelButtonsLoadTheirLevelsBehindTheLoadingPanel) {
    struct Case {
        int level, scene;
    };
    for (Case c : {Case{1, 3}, Case{20, 22}}) {
        SCOPED_TRACE(c.level);
        // 21 unlocks all twenty levels, so the case for level 20 has an open button to press.
        engine().prefs().setInt("LevelOpen", 21);
        load(2);
        auto* sel = scene().find("Level selection")->get<LevelSelection1>();
        GameObject* loading = sel->loading.get();
        ASSERT_NE(loading, nullptr);
        EXPECT_FALSE(loading->activeSelf());
        // The argument counts from zero: level 20 is button 19, and its scene is 22.
        sel->button(c.level - 1);
        EXPECT_TRUE(loading->activeSelf());
        EXPECT_FALSE(scene().find("Level " + std::to_string(c.level))->get<Image>()->enabled());
        EXPECT_TRUE(scene().find("Level 2")->get<Image>()->enabled() || c.level == 2);
        // The load waits for this step, which is why the panel and the images could still be
        // checked on the old scene. The pointers sel and loading belong to that scene and are not
        // used after it.
        world.step();
        EXPECT_EQ(engine().currentSceneIndex(), c.scene);
    }
}

TEST_F(Selection, TappingTheFirstSlideStartsLevelOneAndALockedOneStaysPut) {
    engine().prefs().setInt("LevelOpen", 1);
    load(2);
    // Level 2's slide is half in view to the right; its button is locked.
    tap("Level 2");
    // A load asked for by the tap would have happened by the end of this step, so still being in
    // scene 2 means none was asked for.
    world.step();
    EXPECT_EQ(engine().currentSceneIndex(), 2);
    tap("Level 1");
    world.step();
    EXPECT_EQ(engine().currentSceneIndex(), 3);
}

TEST_F(Selection, BackButtonAndTheAndroidBackKeyReturnToTheMainMenu) {
    load(2);
    tap("Back button");
    world.step();
    EXPECT_EQ(engine().currentSceneIndex(), 0);

    // The bridge has to be in place before the load, because the scene makes its three plugin
    // calls while starting and they are compared right after.
    useBridge(true);
    load(2);
    const std::vector<std::string> atStart = {"class com.bannerfall.plugins.ExitDialog", "instance", "CreateExitDialog"};
    EXPECT_EQ(calls, atStart);
    key("escape");
    world.step();
    EXPECT_EQ(engine().currentSceneIndex(), 0);
    // The level selection never shows the dialog itself.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowExitDialog"), 0);
}

TEST_F(Selection, TheBackKeyDoesNothingOnTheDesktop) {
    useBridge(false);
    load(2);
    key("escape");
    // The extra frames give a delayed scene change time to show itself.
    world.step(3);
    EXPECT_EQ(engine().currentSceneIndex(), 2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Selection, AClickOnAnyColliderClicksOnce) {
    load(2);
    auto& backend = static_cast<HeadlessBackend&>(engine().backend());
    // A sound that has not played yet may have no entry, and at() would throw on it, so the count
    // is tested first.
    const int before = backend.played().count("click") ? backend.played().at("click") : 0;
    frame({40, 700}, true);  // empty top-left corner: only the backdrop is under it
    frame({40, 700}, false);
    frame({40, 700}, false);
    // One press, its release and an idle frame add exactly one click, so neither the release nor
    // the idle frame counts again.
    EXPECT_EQ(backend.played().at("click"), before + 1);
}

using Menu = MenuWorld;

TEST_F(Menu, StartShowsOneBannerAndOneInterstitialEachTime) {
    load(0);
    // These are static members and outlive the scene, so the first pair can be compared with what
    // the second load leaves there.
    auto banner = AdsController::bannerView;
    auto interstitial = AdsController::interstitial;
    ASSERT_TRUE(banner && interstitial);
    load(0);
    EXPECT_NE(AdsController::bannerView, banner);
    EXPECT_NE(AdsController::interstitial, interstitial);
    world.run(3.0);  // the network answers after a moment
    bool bannerOnScreen = false;
    for (const AdView& v : engine().ads().onScreen()) bannerOnScreen |= v.kind == AdView::Kind::Banner;
    EXPECT_TRUE(bannerOnScreen);
}

TEST_F(Menu, ButtonsLeadToTheirScenes) {
    struct Case {
        const char* button;
        int scene;
    };
    for (Case c : {Case{"Play button", 2}, Case{"Two players button", 1}}) {
        SCOPED_TRACE(c.button);
        // Each case reloads the menu, since the tap before it may have led to another scene.
        load(0);
        // The two-player battle may not be built: then its button is greyed out.
        const bool exists = engine().scenes().has(c.scene);
        EXPECT_EQ(find(c.button)->get<Button>()->interactable, exists);
        tap(c.button);
        world.step();
        // A greyed-out button must ignore the tap, which leaves the menu at index 0.
        EXPECT_EQ(engine().currentSceneIndex(), exists ? c.scene : 0);
    }
    load(0);
    // Settings need their menu: greyed out in a game without it.
    const bool hasSettings = engine().templates().find("Settings menu") != nullptr;
    EXPECT_EQ(find("Settings button")->get<Button>()->interactable, hasSettings);
    tap("Quit button");
    // Quitting only raises a request here; the engine keeps running, so the test can load the menu
    // again below.
    EXPECT_TRUE(engine().quitRequested());
    if (hasSettings) {
        load(0);
        // Null is the expected answer, so the scene is searched directly; the fixture's find()
        // would fail the test on null.
        EXPECT_EQ(scene().find("Settings menu content"), nullptr) << "open before it was asked for";
        tap("Settings button");
        EXPECT_NE(scene().find("Settings menu content"), nullptr) << "the settings did not open";
    }
}

TEST_F(Menu, MoreGamesAndFeedbackOpenTheStoreAndTheMailThenLog) {
    std::vector<std::string> opened;
    // Stands in for the system's launcher: it notes the last argument, which holds the address,
    // and reports success, so nothing is really opened.
    setUrlLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    load(0);
    tap("More games button");
    tap("Feedback button");
    // The launcher holds a reference to the local vector, so it is removed before that vector goes
    // out of scope.
    setUrlLauncher({});
    ASSERT_EQ(opened.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("/store/apps/developer?id="), std::string::npos);
    EXPECT_EQ(opened[1].rfind("mailto:", 0), 0u) << opened[1];
    EXPECT_TRUE(log::contains("More Games"));
    EXPECT_TRUE(log::contains("Feed Back"));
}

TEST_F(Menu, AndroidSetsUpTheExitDialogAndShowsItOnTheBackKey) {
    useBridge(true);
    load(0);
    const std::vector<std::string> atStart = {"class com.bannerfall.plugins.ExitDialog", "instance", "CreateExitDialog"};
    EXPECT_EQ(calls, atStart);
    key("escape");
    // The key is down for one frame and up for the next, yet just one call is added to the three
    // from the start. The size is asserted first because the next line reads index 3.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3], "ShowExitDialog");
    EXPECT_EQ(engine().currentSceneIndex(), 0);
    EXPECT_FALSE(engine().quitRequested());
    // A phone quits through the dialog, not a button.
    EXPECT_EQ(scene().find("Quit button"), nullptr);
}

TEST_F(Menu, TheDesktopMakesNoPluginCall) {
    useBridge(false);
    load(0);
    key("escape");
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(scene().find("Quit button"), nullptr);
}

TEST_F(Menu, MusicPlaysOnceHoweverOftenTheMenuComesBack) {
    load(0);
    load(2);
    load(0);
    load(0);
    world.step(2);
    auto& backend = static_cast<HeadlessBackend&>(engine().backend());
    ASSERT_EQ(backend.loops().size(), 1u);
    EXPECT_EQ(backend.loops().begin()->second, "menu music");
    int copies = 0;
    // A duplicate that is already being removed can still be in the list, so it is left out of the
    // count.
    for (GameObject* o : scene().allObjects()) copies += o->name() == "Background music" && !o->removing();
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

// A window that only notes, for each frame it shows, the scene and whether
// the loading panel is up.
class RecordingWindow : public HeadlessBackend {
public:
    RecordingWindow() : HeadlessBackend(1280, 720) {}
    bool windowed() const override { return true; }
    // Each entry pairs the scene index with whether an object named "Loading" was found at the
    // moment the frame was shown.
    void present(Engine& e) override { shown.push_back({e.currentSceneIndex(), e.scene().find("Loading") != nullptr}); }
    std::vector<std::pair<int, bool>> shown;
};

TEST_F(Selection, TheLoadingPanelIsShownBeforeTheLevelLoads) {
    auto window = std::make_unique<RecordingWindow>();
    // Ownership moves to the engine on the next line; this plain pointer stays usable for as long
    // as the engine keeps the backend.
    RecordingWindow* w = window.get();
    engine().setBackend(std::move(window));
    load(2);
    tap("Level 1");
    world.step();
    ASSERT_EQ(engine().currentSceneIndex(), 3);
    ASSERT_FALSE(w->shown.empty());
    // The current scene is already 3, but the last frame shown still belongs to scene 2 and has
    // the panel. Loading before showing that frame would leave the panel flag false in the last
    // entry, or a scene index of 3.
    EXPECT_EQ(w->shown.back(), (std::pair<int, bool>{2, true})) << "the last picture of the menu shows the panel";
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

TEST_F(MenuWorld, NextAfterLevelTwentyClosesTheCampaignAndLeadsHome) {
    // Index 22 is level twenty, so "Next" has no further level to go to and leads to 23.
    load(22);
    ASSERT_TRUE(find("Manager")->sendMessage("Next"));
    world.step();
    ASSERT_EQ(engine().currentSceneIndex(), 23);
    std::vector<std::string> opened;
    setUrlLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    tap("Rate button");
    setUrlLauncher({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/store/apps/details?id="), std::string::npos) << opened[0];
    tap("Main menu button");
    world.step();
    EXPECT_EQ(engine().currentSceneIndex(), 0);
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

TEST_F(MenuWorld, TheStripFollowsADragAndTheArrows) {
    engine().prefs().setInt("LevelOpen", 20);
    load(2);
    auto* strip = find("Slider")->get<SliderMenu>();
    auto* bar = find("Scrollbar")->get<Scrollbar>();
    // Open at the newest level: the last slide.
    EXPECT_FLOAT_EQ(bar->value, 1);
    tap("Previous button");
    world.step(90);
    // Twenty slides have 19 gaps, so one slide back from 1 is 18/19, about 0.947. The tolerance of
    // 0.01 is well under half a gap (0.026), so a neighbouring slide cannot pass.
    EXPECT_NEAR(bar->value, 18.0f / 19.0f, 0.01f);
    // A drag to the right shows the levels before.
    for (float x = 200; x <= 1060; x += 60) frame({x, 360}, true);
    // The last pressed frame was at x = 1040, so the pointer still moves 20 units as it is
    // released; the frame after it is idle.
    frame({1060, 360}, false);
    frame({1060, 360}, false);
    EXPECT_FALSE(strip->ButtonClicked);
    // The limit is about 0.897, close to a full gap below the previous slide, so a slight wobble
    // of the bar is not enough.
    EXPECT_LT(bar->value, 18.0f / 19.0f - 0.05f);
    // The strip keeps its own position in k, which has to agree with the bar after the drag.
    EXPECT_NEAR(strip->k, bar->value, 0.02f);
    world.step();
    EXPECT_EQ(engine().currentSceneIndex(), 2) << "a drag is no click on the level under it";
}

}  // namespace
}  // namespace bf
