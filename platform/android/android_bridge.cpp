#include "platform/android/android_bridge.h"

#include "platform/engine/log.h"
#include "platform/engine/url_opener.h"

namespace bf {

namespace {

// The desktop: no exit dialog (the window's close button quits), and the
// mail plugin opens the mail program through a mailto: address.
class DesktopBridge : public AndroidBridge {
public:
    bool isAndroid() const override { return false; }

    AndroidHandle pluginClass(const std::string& name) override {
        if (name == kMailPlugin) return {kMailClass};
        log::error("Android plugin class '{}' does not exist on the desktop", name);
        return {};
    }

    AndroidHandle callStatic(AndroidHandle cls, const std::string& method) override {
        if (cls.id == kMailClass && method == "instance") return {kMailObject};
        log::error("Android plugin: no static method '{}' on the desktop", method);
        return {};
    }

    void call(AndroidHandle object, const std::string& method, const std::vector<std::string>& args) override {
        if (object.id == kMailObject && method == "sendEmail" && args.size() == 4) {
            openUrl(feedbackMailto(args[0], args[1], args[2], args[3]));
            return;
        }
        log::error("Android plugin: no method '{}' with {} argument(s) on the desktop", method, args.size());
    }

private:
    static constexpr int kMailClass = 1;
    static constexpr int kMailObject = 2;
};

std::unique_ptr<AndroidBridge>& slot() {
    static std::unique_ptr<AndroidBridge> bridge = std::make_unique<DesktopBridge>();
    return bridge;
}

}  // namespace

AndroidBridge& AndroidBridge::current() { return *slot(); }

void AndroidBridge::install(std::unique_ptr<AndroidBridge> bridge) {
    slot() = bridge ? std::move(bridge) : std::make_unique<DesktopBridge>();
}

std::string feedbackMailto(const std::string& subject, const std::string& packageName, const std::string& version,
                           const std::string& address) {
    // The address stays readable ('@' is allowed there); everything else
    // that could end a field or start a header is encoded.
    std::string to;
    for (char c : address) to += c == '@' ? std::string("@") : percentEncode(std::string(1, c));
    const std::string body = "Package: " + packageName + "\nVersion: " + version + "\n\n";
    return "mailto:" + to + "?subject=" + percentEncode(subject) + "&body=" + percentEncode(body);
}

}  // namespace bf
