#pragma once
// The advertising identifiers and store settings of this build. The defaults
// below serve the offline house-ad network; a release build passes its own
// with -D, e.g. -DBF_AD_MOB_ID='"ca-app-pub-1234567890123456/1234567890"'
// (on the CMake command line: -DCMAKE_CXX_FLAGS=...).

// Ad unit of the banner: vendor prefix, publisher number, '/', unit number.
#ifndef BF_AD_MOB_ID
#define BF_AD_MOB_ID "ca-app-pub-5302841967730468/4187306129"
#endif
// Ad unit of the interstitial, same form.
#ifndef BF_AD_MOB_INTERSTITIAL_ID
#define BF_AD_MOB_INTERSTITIAL_ID "ca-app-pub-5302841967730468/8630592714"
#endif
// The advertising application id: the same prefix and publisher, then '~'.
#ifndef BF_AD_APP_ID
#define BF_AD_APP_ID "ca-app-pub-5302841967730468~2954071836"
#endif
// Store settings (store links and the feedback mail).
#ifndef BF_PACKAGE_NAME
#define BF_PACKAGE_NAME "com.bannerfall.battle"
#endif
// The store's base address; the game's page and the maker's page hang off it.
#ifndef BF_STORE_URL
#define BF_STORE_URL "https://play.google.com"
#endif
#ifndef BF_MORE_APPS_URL
#define BF_MORE_APPS_URL BF_STORE_URL "/store/apps/developer?id=Bannerfall+Games"
#endif
// The feedback mail: the product's display name (its subject) and the
// address that receives it.
#ifndef BF_EMAIL_SUBJECT
#define BF_EMAIL_SUBJECT "Bannerfall"
#endif
#ifndef BF_EMAIL_ID
#define BF_EMAIL_ID "feedback@bannerfall.games"
#endif

namespace bf {

struct AdNetworkID_Android {
    static constexpr const char* AD_MOB_ID = BF_AD_MOB_ID;
    static constexpr const char* AD_MOB_INTERSTITIAL_ID = BF_AD_MOB_INTERSTITIAL_ID;
    static constexpr const char* appId = BF_AD_APP_ID;
    static constexpr const char* PACKAGE_NAME = BF_PACKAGE_NAME;
    static constexpr const char* MORE_APPS_URL = BF_MORE_APPS_URL;
    static constexpr const char* EMAIL_VERSION = "1 , 1.0";
    static constexpr const char* STORE_URL = BF_STORE_URL;
};

}  // namespace bf
