#pragma once
// The offline ad network: serves the game's own house ads, described as data
// in assets/ads/house_ads.json (title, text, colours), to banners and
// interstitials. Loads answer after the file's loadDelay seconds of real
// time; with ads switched off (--no-ads), a bad ad unit id or no house ad of
// the kind, they fail with a message instead. Nothing leaves the machine.
//
// On screen a loaded banner sits at its anchor at its size (scaled like the
// UI: 1 dp is 1 pixel on a 720-pixel-high screen); a shown interstitial
// covers the screen with a close control at its top right. A tap on a
// banner opens it, leaves the application and closes it again; a tap on an
// interstitial's body leaves the application, on its close control closes it.
#include <memory>
#include <string>

#include "platform/ads/ad_sdk.h"

namespace bf {

class OfflineAdNetwork : public AdSdk {
public:
    OfflineAdNetwork(bool adsEnabled, std::string houseAdsFile);
    ~OfflineAdNetwork() override;

    void initialize(const std::string& appId) override;
    std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
    void frame(Engine& engine, double unscaledDt) override;
    bool coversPointer(Vec2 screenPoint) const override;
    std::vector<AdView> onScreen() const override;

    bool initialized() const;
    const std::string& appId() const;
    // Ads made and not destroyed (nor dropped by their owner).
    int liveBanners() const;
    int liveInterstitials() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// "<vendor prefix>-<publisher number>/<unit number>", e.g. ca-app-pub-1234/5678.
bool validAdUnitId(const std::string& id);

}  // namespace bf
