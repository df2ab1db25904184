/*
 * Takes the player out of the game: store pages open through openUrl, and the feedback mail is a
 * call on the mail plugin's instance.
 */
#include "services/ad_network.h"

#include "platform/ads/ad_ids.h"
#include "platform/android/android_bridge.h"
#include "platform/engine/url_opener.h"

namespace bf {

const char* const AdNetwork::EMAIL_SUBJECT = BF_EMAIL_SUBJECT;
const char* const AdNetwork::EMAIL_ID = BF_EMAIL_ID;

void AdNetwork::SendFeedbackMail() {
    AndroidBridge& bridge = AndroidBridge::current();
    // The instance is fetched anew for each mail and not kept; sendEmail is then called on that
    // handle.
    AndroidHandle plugin = bridge.callStatic(bridge.pluginClass(kMailPlugin), "instance");
    bridge.call(plugin, "sendEmail",
                {EMAIL_SUBJECT, AdNetworkID_Android::PACKAGE_NAME, AdNetworkID_Android::EMAIL_VERSION, EMAIL_ID});
}

void AdNetwork::moreAppsLink() { openUrl(AdNetworkID_Android::MORE_APPS_URL); }

std::string AdNetwork::rateUsUrl(const std::string& packageName) {
    return std::string(AdNetworkID_Android::STORE_URL) + "/store/apps/details?id=" + packageName + "&hl=en";
}

void AdNetwork::rateUsLink() { openUrl(rateUsUrl(AdNetworkID_Android::PACKAGE_NAME)); }

}  // namespace bf
