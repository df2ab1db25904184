#pragma once
// The advertising SDK the game talks to: banners and interstitials for ad
// unit ids, loaded with an ad request, and five events for each of them.
//
// Events never fire inside the call that caused them: a load, a show or a
// tap is answered a moment later, from the engine's frame, on the game
// thread. An ad that was destroyed fires nothing more. Handles stay valid
// after their SDK is gone (a new engine, a test's end); they then do nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

class Engine;

// Ad size in density-independent pixels (pixels on a 720-pixel-high screen).
struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// What a load asks for. The game asks without targeting.
struct AdRequest {
    class Builder {
    public:
        AdRequest build() const { return {}; }
    };
};

struct AdEvents {
    std::function<void()> onAdLoaded;
    std::function<void(const std::string& message)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void()> onAdClosed;
    std::function<void()> onAdLeavingApplication;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    AdEvents events;
    // Once loaded, the banner is on screen until destroyed.
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;
    virtual bool loaded() const = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    AdEvents events;
    virtual void loadAd(const AdRequest& request) = 0;
    // Loaded and not shown yet: an interstitial is shown once.
    virtual bool isLoaded() const = 0;
    // Full screen until the player closes it; does nothing unless loaded.
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;
};

// An advertisement on screen, for the renderer.
struct AdView {
    enum class Kind { Banner, Interstitial } kind = Kind::Banner;
    Rect rect;       // screen pixels, origin bottom left
    Rect closeRect;  // the close control (interstitials)
    std::string title;
    std::string text;
    std::string action;  // button label of an interstitial
    Color background{1, 1, 1, 1};
    Color titleColor{0, 0, 0, 1};
    Color textColor{0, 0, 0, 1};
    Color accent{0.2f, 0.5f, 1, 1};
};

class AdSdk {
public:
    virtual ~AdSdk();
    // The SDK of the running engine; null when there is none.
    static AdSdk* current();

    virtual void initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size,
                                                     AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;

    // Called by the engine at the start of every frame: answers what is due
    // and takes the pointer where an advertisement covers the screen.
    virtual void frame(Engine& engine, double unscaledDt) = 0;
    // Whether the pointer belongs to an advertisement at this point.
    virtual bool coversPointer(Vec2 screenPoint) const = 0;
    // What is on screen now: banners, then the interstitial on top.
    virtual std::vector<AdView> onScreen() const = 0;

protected:
    AdSdk();
};

}  // namespace bf
