#pragma once
// An Android bridge that records every plugin call as a line of text:
// "class <name>", the static method's name, or the method with its texts
// ("sendEmail | a | b"), marked when it was called on no object.
#include <string>
#include <vector>

#include "platform/android/android_bridge.h"

namespace bf::test {

class FakeBridge : public AndroidBridge {
public:
    explicit FakeBridge(bool android, std::vector<std::string>* calls) : android_(android), calls_(calls) {}
    bool isAndroid() const override { return android_; }
    AndroidHandle pluginClass(const std::string& name) override {
        calls_->push_back("class " + name);
        return {10};
    }
    AndroidHandle callStatic(AndroidHandle cls, const std::string& method) override {
        calls_->push_back(method);
        return cls ? AndroidHandle{11} : AndroidHandle{};
    }
    void call(AndroidHandle object, const std::string& method, const std::vector<std::string>& args) override {
        std::string line = method;
        for (const auto& a : args) line += " | " + a;
        if (object.id != 11) line += " (no object)";
        calls_->push_back(line);
    }

private:
    bool android_;
    std::vector<std::string>* calls_;
};

}  // namespace bf::test
