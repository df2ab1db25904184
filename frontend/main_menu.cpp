/*
 * Binds the menu's buttons by operation name to scene loads, outside links and quitting. start()
 * requests the ads, prepares the exit dialog and then hides or disables the buttons this build
 * cannot serve. update() polls the back key and calls the dialog object that start() stored, so
 * start() has to run first.
 */
#include "frontend/main_menu.h"

#include "platform/ads/ad_ids.h"
#include "platform/ads/ad_sdk.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "platform/ui/button.h"
#include "services/ad_network.h"
#include "services/ads_controller.h"

namespace bf {

namespace {
// The settings menu the scene brings along (its button opens it).
constexpr const char* kSettingsMenu = "Settings menu";
}

// Off Android both handles stay as they were passed in. On Android the caller must keep the
// object, because later calls such as ShowExitDialog are made on it.
void createExitDialog(AndroidHandle& exitClass, AndroidHandle& exitClassObject) {
    AndroidBridge& bridge = AndroidBridge::current();
    if (!bridge.isAndroid()) return;
    exitClass = bridge.pluginClass(kExitDialogPlugin);
    exitClassObject = bridge.callStatic(exitClass, "instance");
    bridge.call(exitClassObject, "CreateExitDialog");
}

void MainMenu::operations(Operations& o) {
    o.op("Play", [this] { Play(); });
    o.op("MoreGames", [this] { MoreGames(); });
    o.op("FeedBack", [this] { FeedBack(); });
    o.op("TwoPlayers", [this] { TwoPlayers(); });
    o.op("Quit", [this] { Quit(); });
}

void MainMenu::start() {
    // The ad SDK gets its app id before the first banner and interstitial are requested.
    engine().ads().initialize(AdNetworkID_Android::appId);
    AdsController::RequestBanner();
    AdsController::RequestInterstitial();
    createExitDialog(exitClass, exitClassObject);

    // Buttons that only some builds can serve: a phone has no quit button
    // (its back key opens the exit dialog), the two-player battle and the
    // settings need their scene and their menu.
    if (AndroidBridge::current().isAndroid())
        if (GameObject* q = scene().find("Quit button")) q->setActive(false);
    // The button stays visible but cannot be pressed, so it never asks for a scene index the build
    // does not have.
    if (!engine().scenes().has(kTwoPlayerBattle))
        if (GameObject* t = scene().find("Two players button"))
            if (Button* b = t->get<Button>()) b->interactable = false;
    if (!scene().find(kSettingsMenu))
        if (GameObject* s = scene().find("Settings button"))
            if (Button* b = s->get<Button>()) b->interactable = false;
}

void MainMenu::update() {
    // Acting on the release gives one dialog request per press, and off Android the key does
    // nothing here.
    if (!engine().input().keyReleased("escape")) return;
    AndroidBridge& bridge = AndroidBridge::current();
    if (bridge.isAndroid()) bridge.call(exitClassObject, "ShowExitDialog");
}

void MainMenu::Play() { engine().loadScene(kLevelSelection); }

void MainMenu::MoreGames() {
    AdNetwork::moreAppsLink();
    log::info("More Games");
}

void MainMenu::FeedBack() {
    AdNetwork::SendFeedbackMail();
    log::info("Feed Back");
}

void MainMenu::TwoPlayers() { engine().loadScene(kTwoPlayerBattle); }

void MainMenu::Quit() { engine().quit(); }

}  // namespace bf
