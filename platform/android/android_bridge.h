#pragma once
// The Android plugin bridge: get a plugin class by name, call one of its
// static methods (which may return a plugin object), call a method of that
// object. Arguments are texts; results are objects or nothing.
//
// On Android the bridge forwards to the plugins. On the desktop it serves
// the one plugin the game can use there, the feedback mail, by opening a
// mailto: address; every other class is unknown.
#include <memory>
#include <string>
#include <vector>

namespace bf {

// A plugin class or object; null when the bridge had none to give.
struct AndroidHandle {
    int id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const AndroidHandle&) const = default;
};

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    // True where the plugins exist (a phone). Callers that must not touch
    // a plugin elsewhere ask this first.
    virtual bool isAndroid() const = 0;
    virtual AndroidHandle pluginClass(const std::string& name) = 0;
    virtual AndroidHandle callStatic(AndroidHandle cls, const std::string& method) = 0;
    virtual void call(AndroidHandle object, const std::string& method, const std::vector<std::string>& args = {}) = 0;

    // The bridge of this process (the desktop one unless replaced).
    static AndroidBridge& current();
    // Replaces it (tests, the Android build); null restores the desktop one.
    static void install(std::unique_ptr<AndroidBridge> bridge);
};

// Plugin classes the game names.
inline constexpr const char* kExitDialogPlugin = "com.bannerfall.plugins.ExitDialog";
inline constexpr const char* kMailPlugin = "com.bannerfall.plugins.FeedbackMail";

// The mailto: address the desktop builds from the mail plugin's four texts
// (subject, package id, version text, receiving address), every field
// percent-encoded.
std::string feedbackMailto(const std::string& subject, const std::string& packageName, const std::string& version,
                           const std::string& address);

}  // namespace bf
