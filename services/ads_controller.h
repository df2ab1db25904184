#pragma once
// The game's two advertisements: the banner of the menus and the
// interstitial offered when a battle ends. Everything is class-level; the
// handles outlive scenes. The event handlers only write debug log lines.
#include <memory>
#include <string>

#include "platform/engine/behaviour.h"

namespace bf {

class BannerView;
class InterstitialAd;

class AdsController : public Behaviour {
    BF_BEHAVIOUR(AdsController)
public:
    void operations(Operations& ops) override;

    static std::shared_ptr<BannerView> bannerView;
    static std::shared_ptr<InterstitialAd> interstitial;

    static void RequestBanner();
    static void RequestInterstitial();
    static void ShowInterstitial();
    static void destroyBannerr();

    static void HandleAdLoaded();
    static void HandleAdFailedToLoad(const std::string& message);
    static void HandleAdOpened();
    static void HandleAdClosed();
    static void HandleAdLeftApplication();
    static void HandleInterstitialLoaded();
    static void HandleInterstitialFailedToLoad(const std::string& message);
    static void HandleInterstitialOpened();
    static void HandleInterstitialClosed();
    static void HandleInterstitialLeftApplication();

    // Makes bannerView and interstitial known as process-wide values.
    static void declareValues();
};

}  // namespace bf
