#include "platform/ads/ad_sdk.h"

namespace bf {

namespace {
AdSdk* running = nullptr;
}

// The newest SDK is the current one (one engine runs at a time).
AdSdk::AdSdk() { running = this; }

AdSdk::~AdSdk() {
    if (running == this) running = nullptr;
}

AdSdk* AdSdk::current() { return running; }

}  // namespace bf
