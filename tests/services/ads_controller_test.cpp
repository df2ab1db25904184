// The banner and the interstitial through the offline house-ad network:
// the handlers' log lines, replacement and removal, showing only what has
// loaded, and loads that fail (ads off, bad data, bad ad unit id).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/ads/ad_sdk.h"
#include "platform/ads/offline_ad_network.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"
#include "services/ads_controller.h"
#include "shared/game.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Counts lines that contain the text, not how often it occurs. A short text also matches longer
// lines, which one test uses to count the failures of both kinds of ad at once.
size_t linesWith(const std::string& text) {
    size_t n = 0;
    for (const auto& l : log::captured())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

class Ads : public ::testing::Test {
protected:
    explicit Ads(EngineConfig config = {}) {
        installGame();  // declares the controller's handles, so each world starts with none
        world = std::make_unique<test::World>(config);
    }
    // The cast is unchecked: it holds only while the engine runs the offline network. Tests need
    // it for the counts of live ads, which they read through this type.
    OfflineAdNetwork& network() { return static_cast<OfflineAdNetwork&>(world->engine().ads()); }
    std::vector<AdView> onScreen() { return world->engine().ads().onScreen(); }
    // Runs one frame with the pointer at p. The input is set before the step so that the step sees
    // it, and beginFrame comes after so that the next call starts a new input frame.
    void frame(Vec2 p, bool down) {
        Input& in = world->engine().input();
        in.setPointer(p);
        in.setButton(PointerButton::Primary, down);
        world->step();
        in.beginFrame();
    }
    // A press and a release at the same point take two frames, one for each state of the button.
    void tap(Vec2 p) {
        frame(p, true);
        frame(p, false);
    }
    std::unique_ptr<test::World> world;
};

class AdsOff : public Ads {
protected:
    AdsOff() : Ads(offConfig()) {}
    // Static because it runs to make the base class's argument, before any part of this object
    // exists.
    static EngineConfig offConfig() {
        EngineConfig c;
        c.adsEnabled = false;
        return c;
    }
};

TEST_F(Ads, EachHandlerWritesItsOneLine) {
    // std::function lets handlers without arguments and lambdas that supply a message share one
    // table.
    struct Case {
        std::function<void()> handler;
        const char* line;
    };
    const Case cases[] = {
        {&AdsController::HandleAdLoaded, "HandleAdLoaded event received"},
        {[] { AdsController::HandleAdFailedToLoad("No fill"); }, "HandleFailedToReceiveAd event received with message: No fill"},
        {&AdsController::HandleAdOpened, "HandleAdOpened event received"},
        {&AdsController::HandleAdClosed, "HandleAdClosed event received"},
        {&AdsController::HandleAdLeftApplication, "HandleAdLeftApplication event received"},
        {&AdsController::HandleInterstitialLoaded, "HandleInterstitialLoaded event received"},
        {[] { AdsController::HandleInterstitialFailedToLoad("Timeout"); },
         "HandleInterstitialFailedToLoad event received with message: Timeout"},
        {&AdsController::HandleInterstitialOpened, "HandleInterstitialOpened event received"},
        {&AdsController::HandleInterstitialClosed, "HandleInterstitialClosed event received"},
        {&AdsController::HandleInterstitialLeftApplication, "HandleInterstitialLeftApplication event received"},
    };
    for (const Case& c : cases) {
        // Comparing the size before and after catches a handler that writes twice or not at all,
        // which a look at the last line alone would miss.
        size_t before = log::captured().size();
        c.handler();
        ASSERT_EQ(log::captured().size(), before + 1) << c.line;
        EXPECT_EQ(log::captured().back(), c.line);
    }
}

TEST_F(Ads, BannerLoadsAMomentLaterAtTheTopLeft) {
    AdsController::RequestBanner();
    EXPECT_EQ(linesWith("HandleAdLoaded"), 0u);  // never inside the request
    // Nothing shows after 0.3 s and the banner is there after 0.6 s, so the load delay must lie
    // between the two.
    world->run(0.3);
    EXPECT_TRUE(onScreen().empty());
    world->run(0.3);
    EXPECT_EQ(linesWith("HandleAdLoaded event received"), 1u);
    auto shown = onScreen();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, AdView::Kind::Banner);
    EXPECT_EQ(shown[0].rect, (Rect{0, 670, 320, 50}));  // 1280x720: origin bottom left
    EXPECT_FALSE(shown[0].title.empty());
}

TEST_F(Ads, NewBannerReplacesTheOldAndDestroyBannerrRemovesIt) {
    AdsController::RequestBanner();
    world->run(1);
    // This copy keeps the first view alive after the controller's handle moves on, so it can still
    // be asked whether it was destroyed.
    std::shared_ptr<BannerView> first = AdsController::bannerView;
    AdsController::RequestBanner();  // the main menu once more
    EXPECT_TRUE(first->destroyed());
    // Checked before any time passes: the old banner goes at the request, not when the new one has
    // loaded.
    EXPECT_EQ(network().liveBanners(), 1);
    world->run(1);
    EXPECT_EQ(onScreen().size(), 1u);

    AdsController::destroyBannerr();  // a battle starts
    // Long enough for a load still under way to finish, so a banner that came back late would be
    // seen.
    world->run(2);
    EXPECT_TRUE(onScreen().empty());
    ASSERT_TRUE(AdsController::bannerView);  // the handle stays
    // A non-null handle therefore does not mean a live banner; destroyed() has to be asked as
    // well.
    EXPECT_TRUE(AdsController::bannerView->destroyed());
    AdsController::destroyBannerr();  // again: harmless

    AdsController::RequestBanner();
    world->run(1);
    EXPECT_EQ(onScreen().size(), 1u);
}

TEST_F(Ads, InterstitialIsShownOnlyOnceLoadedAndOnlyOnce) {
    AdsController::ShowInterstitial();  // before any request: logs and returns
    // No banner was ever requested, so this call must cope with an empty handle.
    AdsController::destroyBannerr();
    EXPECT_EQ(linesWith("Interstitial is not ready yet"), 1u);

    AdsController::RequestInterstitial();
    AdsController::ShowInterstitial();  // the battle ended while it still loads
    EXPECT_EQ(linesWith("Interstitial is not ready yet"), 2u);
    world->run(1);
    EXPECT_EQ(linesWith("HandleInterstitialLoaded event received"), 1u);
    EXPECT_TRUE(onScreen().empty());  // loaded is not shown

    AdsController::ShowInterstitial();
    world->step();
    EXPECT_EQ(linesWith("HandleInterstitialOpened event received"), 1u);
    auto shown = onScreen();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, AdView::Kind::Interstitial);
    EXPECT_EQ(shown[0].rect, (Rect{0, 0, 1280, 720}));
    // An interstitial is used up by being shown, so this call is refused like the two before it,
    // and the count of refusals reaches 3.
    AdsController::ShowInterstitial();  // shown once: not again
    EXPECT_EQ(linesWith("Interstitial is not ready yet"), 3u);

    // The close control lies over a HUD button: only the advertisement sees the tap.
    GameObject* canvas = world->object("Canvas");
    canvas->add<Canvas>();
    GameObject* hud = world->scene().create("Pause", canvas);
    auto* r = hud->add<UiRect>();
    // Anchors the button to the top right corner of the canvas, where the close control lies.
    r->anchorMin = r->anchorMax = {1, 1};
    int clicks = 0;
    hud->add<Button>()->addListener([&] { ++clicks; });
    world->wake(canvas);
    // The views were returned by value, so this rectangle stays usable after the ad has closed.
    tap(shown[0].closeRect.center());
    EXPECT_EQ(linesWith("HandleInterstitialClosed event received"), 1u);
    EXPECT_TRUE(onScreen().empty());
    EXPECT_EQ(clicks, 0);
    // The same tap now reaches the button, which proves that it does lie under the close control;
    // without this, the count of 0 above would prove nothing.
    tap(shown[0].closeRect.center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(Ads, TappingTheBannerOpensAndLeavesTheGame) {
    AdsController::RequestBanner();
    world->run(1);
    // The banner covers x from 0 to 320 and y from 670 to 720, so this point is on it and (600,
    // 300) below is not.
    tap({100, 700});
    world->step();
    EXPECT_EQ(linesWith("HandleAdOpened event received"), 1u);
    EXPECT_EQ(linesWith("HandleAdLeftApplication event received"), 1u);
    EXPECT_EQ(linesWith("HandleAdClosed event received"), 1u);
    // With the button up the pointer only hovers, so this looks at what it covers and does not tap
    // again.
    frame({100, 700}, false);
    EXPECT_TRUE(world->engine().events().pointerOverUi());  // the banner covers the game
    frame({600, 300}, false);
    EXPECT_FALSE(world->engine().events().pointerOverUi());
}

TEST_F(Ads, MenuAndBattleStartsKeepOneOfEach) {
    for (int menu = 0; menu < 2; ++menu) {
        AdsController::RequestBanner();
        AdsController::RequestInterstitial();
        world->run(1);
    }
    EXPECT_EQ(network().liveBanners(), 1);
    EXPECT_EQ(network().liveInterstitials(), 1);
    // Both visits to the menu loaded a banner, though only the second is still alive.
    EXPECT_EQ(linesWith("HandleAdLoaded event received"), 2u);

    // Held here so that the old ad can be examined after the next request has replaced it.
    std::shared_ptr<InterstitialAd> old = AdsController::interstitial;
    AdsController::RequestInterstitial();  // the battle manager's start
    AdsController::destroyBannerr();
    world->run(3);
    EXPECT_TRUE(old->destroyed());
    EXPECT_EQ(network().liveInterstitials(), 1);
    EXPECT_EQ(network().liveBanners(), 0);
    // The new interstitial has had 3 seconds to load, yet nothing appears, because only
    // ShowInterstitial puts it on the screen.
    EXPECT_TRUE(onScreen().empty());
}

TEST_F(AdsOff, EveryLoadFailsWithItsMessageAndTheGameGoesOn) {
    AdsController::RequestBanner();
    AdsController::RequestInterstitial();
    world->run(1);
    EXPECT_EQ(linesWith("HandleFailedToReceiveAd event received with message: Ads are switched off (--no-ads)"), 1u);
    EXPECT_EQ(linesWith("HandleInterstitialFailedToLoad event received with message: Ads are switched off (--no-ads)"),
              1u);
    // One failure for each of the two requests; a retry within the second that was run would raise
    // the count.
    EXPECT_EQ(linesWith("event received with message"), 2u);  // no retry
    AdsController::ShowInterstitial();
    EXPECT_EQ(linesWith("Interstitial is not ready yet"), 1u);
    EXPECT_TRUE(onScreen().empty());
    // A banner that failed to load must not leave an area behind that takes the pointer from the
    // game.
    EXPECT_FALSE(world->engine().events().pointerOverUi());
}

TEST_F(Ads, LoadsFailWithAReasonForBadDataOrIds) {
    namespace fs = std::filesystem;
    const std::string dir = test::World::tempDir() + "/house-ads";
    fs::create_directories(dir);
    struct Case {
        const char* file;      // null: no file
        const char* unitId;
        bool banner;
        const char* message;   // what the failure handler is told
    };
    // The first case is the good one, and the others change its id, the kind of ad or the file. A
    // bad entry is skipped and leads to "No fill" when no other is left, while a bad loadDelay is
    // only logged and the load still succeeds.
    const Case cases[] = {
        {R"({"banners": [{"title": "Fine"}]})", "ca-app-pub-12/34", true, nullptr},
        {R"({"banners": [{"title": "Fine"}]})", "ca-app-pub-12~34", true, "Invalid ad unit id 'ca-app-pub-12~34'"},
        {R"({"banners": [{"title": "Fine"}]})", "ca-app-pub-12/34", false, "No fill: no house interstitials in"},
        {R"({"banners": [{"text": "no title"}]})", "ca-app-pub-12/34", true, "No fill: no house banners in"},
        {R"({"banners": [)", "ca-app-pub-12/34", true, "is not a JSON object"},
        // Too large for a float: skipped, not converted.
        {R"({"banners": [{"title": "Red", "background": [1e39, 0, 0]}]})", "ca-app-pub-12/34", true, "No fill"},
        {R"({"loadDelay": 1e300, "banners": [{"title": "Fine"}]})", "ca-app-pub-12/34", true, nullptr},
        {nullptr, "ca-app-pub-12/34", true, "cannot be read"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own file name, so the case without a file cannot pick up the data of
        // an earlier one.
        std::string path = dir + "/ads-" + std::to_string(n++) + ".json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the network is built on it.
        if (c.file) std::ofstream(path) << c.file;
        OfflineAdNetwork net(true, path);
        std::string failed;
        bool loaded = false;
        // An empty message is given a visible name, since an empty string here stands for no
        // failure at all.
        auto note = [&](const std::string& m) { failed = m.empty() ? "(empty)" : m; };
        // Declared outside the branches so that the ad stays alive through the frames below.
        std::shared_ptr<BannerView> banner;
        std::shared_ptr<InterstitialAd> inter;
        if (c.banner) {
            banner = net.createBanner(c.unitId, AdSize::banner(), AdPosition::TopLeft);
            // The handlers are set before loadAd so that no result can come before them. They
            // refer to locals of this pass of the loop, which is also where the network gets its
            // frames.
            banner->events.onAdLoaded = [&] { loaded = true; };
            banner->events.onAdFailedToLoad = note;
            banner->loadAd(AdRequest::Builder().build());
        } else {
            inter = net.createInterstitial(c.unitId);
            inter->events.onAdLoaded = [&] { loaded = true; };
            inter->events.onAdFailedToLoad = note;
            inter->loadAd(AdRequest::Builder().build());
        }
        // This network is not the engine's own, so world steps would not drive it; 40 frames of
        // 0.02 s give it 0.8 s to finish loading.
        for (int i = 0; i < 40; ++i) net.frame(world->engine(), 0.02);
        if (!c.message) {
            EXPECT_TRUE(loaded) << c.file;
            EXPECT_EQ(failed, "");
        } else {
            EXPECT_FALSE(loaded) << c.message;
            EXPECT_NE(failed.find(c.message), std::string::npos) << failed;
        }
    }
    // These two lines come from the entry without a title and from the delay of 1e300; they tell
    // whoever edits the file which item was refused and why.
    EXPECT_TRUE(log::contains("banners[0]: needs a \"title\" text; skipped"));
    EXPECT_TRUE(log::contains("\"loadDelay\" must be a number of seconds from 0 to 600"));
}

}  // namespace
}  // namespace bf
