/*
 * Keeps one banner and one interstitial in static handles and drives them through the advertising
 * SDK. Each request replaces the earlier advertisement: it destroys the old one, creates a new
 * one, attaches the handlers and starts the load. ShowInterstitial shows something only after a
 * RequestInterstitial whose load has finished. Without a running SDK the requests return early and
 * leave the handles as they are.
 */
#include "services/ads_controller.h"

#include "platform/ads/ad_ids.h"
#include "platform/ads/ad_sdk.h"
#include "platform/engine/log.h"
#include "platform/engine/process_values.h"

namespace bf {

std::shared_ptr<BannerView> AdsController::bannerView;
std::shared_ptr<InterstitialAd> AdsController::interstitial;

namespace {

// The result is null when no SDK runs, so both requests check it before touching their handle.
AdSdk* sdk() {
    AdSdk* s = AdSdk::current();
    if (!s) log::once("ads-no-sdk", "no advertising SDK is running; no advertisement is requested");
    return s;
}

}  // namespace

void AdsController::operations(Operations& ops) {
    ops.op("RequestBanner", [] { RequestBanner(); });
    ops.op("RequestInterstitial", [] { RequestInterstitial(); });
    ops.op("ShowInterstitial", [] { ShowInterstitial(); });
    ops.op("destroyBannerr", [] { destroyBannerr(); });
}

void AdsController::RequestBanner() {
    AdSdk* s = sdk();
    if (!s) return;
    // The old banner is destroyed before the assignment below, which drops this class's reference
    // to it.
    if (bannerView) bannerView->destroy();
    bannerView = s->createBanner(AdNetworkID_Android::AD_MOB_ID, AdSize::banner(), AdPosition::TopLeft);
    // The handlers are attached before loadAd, so an event raised during the load finds them in
    // place.
    bannerView->events.onAdLoaded = &HandleAdLoaded;
    bannerView->events.onAdFailedToLoad = &HandleAdFailedToLoad;
    bannerView->events.onAdOpening = &HandleAdOpened;
    bannerView->events.onAdClosed = &HandleAdClosed;
    bannerView->events.onAdLeavingApplication = &HandleAdLeftApplication;
    bannerView->loadAd(AdRequest::Builder().build());
}

void AdsController::RequestInterstitial() {
    AdSdk* s = sdk();
    if (!s) return;
    // Asking again discards an interstitial that was loaded but not yet shown.
    if (interstitial) interstitial->destroy();
    interstitial = s->createInterstitial(AdNetworkID_Android::AD_MOB_INTERSTITIAL_ID);
    interstitial->events.onAdLoaded = &HandleInterstitialLoaded;
    interstitial->events.onAdFailedToLoad = &HandleInterstitialFailedToLoad;
    interstitial->events.onAdOpening = &HandleInterstitialOpened;
    interstitial->events.onAdClosed = &HandleInterstitialClosed;
    interstitial->events.onAdLeavingApplication = &HandleInterstitialLeftApplication;
    interstitial->loadAd(AdRequest::Builder().build());
}

void AdsController::ShowInterstitial() {
    // The handle is tested first, so a call before the first request only logs. Showing does not
    // request a successor.
    if (interstitial && interstitial->isLoaded()) interstitial->show();
    else log::info("Interstitial is not ready yet");
}

// The handle stays: the next RequestBanner destroys it again, harmlessly.
void AdsController::destroyBannerr() {
    if (bannerView) bannerView->destroy();
}

void AdsController::HandleAdLoaded() { log::info("HandleAdLoaded event received"); }
void AdsController::HandleAdFailedToLoad(const std::string& message) {
    log::info("HandleFailedToReceiveAd event received with message: {}", message);
}
void AdsController::HandleAdOpened() { log::info("HandleAdOpened event received"); }
void AdsController::HandleAdClosed() { log::info("HandleAdClosed event received"); }
void AdsController::HandleAdLeftApplication() { log::info("HandleAdLeftApplication event received"); }
void AdsController::HandleInterstitialLoaded() { log::info("HandleInterstitialLoaded event received"); }
void AdsController::HandleInterstitialFailedToLoad(const std::string& message) {
    log::info("HandleInterstitialFailedToLoad event received with message: {}", message);
}
void AdsController::HandleInterstitialOpened() { log::info("HandleInterstitialOpened event received"); }
void AdsController::HandleInterstitialClosed() { log::info("HandleInterstitialClosed event received"); }
void AdsController::HandleInterstitialLeftApplication() { log::info("HandleInterstitialLeftApplication event received"); }

// Each entry pairs a name with a function that describes the handle as text and one that clears
// it.
void AdsController::declareValues() {
    auto describe = [](bool set, bool destroyed, bool loaded) {
        // A null handle reads as null; a loaded one reads as {"destroyed": false, "loaded": true}.
        if (!set) return std::string("null");
        return std::string("{\"destroyed\": ") + (destroyed ? "true" : "false") + ", \"loaded\": " + (loaded ? "true" : "false") + "}";
    };
    values::declare(values::Entry{"AdsController.bannerView",
                                  [describe] {
                                      // The three arguments are evaluated before describe can look
                                      // at the first, so each one guards against a null handle
                                      // itself.
                                      return describe(bannerView != nullptr, bannerView && bannerView->destroyed(),
                                                      bannerView && bannerView->loaded());
                                  },
                                  [] { bannerView.reset(); }});
    // Clearing, here as for the banner, drops the handle without calling destroy() on the
    // advertisement.
    values::declare(values::Entry{"AdsController.interstitial",
                                  [describe] {
                                      return describe(interstitial != nullptr, interstitial && interstitial->destroyed(),
                                                      interstitial && interstitial->isLoaded());
                                  },
                                  [] { interstitial.reset(); }});
}

}  // namespace bf
