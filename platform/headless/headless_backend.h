#pragma once
// The headless backend: a screen of a fixed size with no window, no GL and
// no audio device. It remembers what it was asked to play and show, so that
// tests and run reports can read it.
#include <map>
#include <string>
#include <vector>

#include "platform/engine/backend.h"

namespace bf {

class HeadlessBackend : public Backend {
public:
    HeadlessBackend(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    void playSound(const SoundRef& clip, uintptr_t, float) override { ++played_[clip.name]; }
    // Counted straight into the clip's entry once it has one: played() still
    // lists only clips that did play.
    int playSoundById(int id, const SoundRef& clip, uintptr_t, float) override {
        if (id < 0 || static_cast<size_t>(id) >= ids_.size() || ids_[static_cast<size_t>(id)].name != clip.name)
            id = idOf(clip.name);
        Id& c = ids_[static_cast<size_t>(id)];
        if (!c.count) c.count = &played_[c.name];
        ++*c.count;
        return id;
    }
    void playLoop(const SoundRef& clip, uintptr_t source, float) override { loops_[source] = clip.name; }
    void stopLoop(uintptr_t source) override { loops_.erase(source); }
    void setMasterVolume(float v) override { volume_ = v; }
    float masterVolume() const override { return volume_; }
    void setCursor(const std::string& texture, Vec2 hotspot, CursorMode) override {
        cursor_ = texture;
        hotspot_ = hotspot;
    }
    bool screenshot(const std::string&) override { return false; }
    // No driver to refuse anything: the settings are held as asked.
    void present(Engine&) override { quality_ = AppliedQuality::requested(); }
    AppliedQuality appliedQuality() const override { return quality_; }

    const std::map<std::string, int>& played() const { return played_; }
    // Looping clips sounding now, by source.
    const std::map<uintptr_t, std::string>& loops() const { return loops_; }
    const std::string& cursor() const { return cursor_; }
    Vec2 cursorHotspot() const { return hotspot_; }

private:
    int w_, h_;
    float volume_ = 1;
    AppliedQuality quality_ = AppliedQuality::requested();
    std::map<std::string, int> played_;  // its entries stay put: ids_ points into them
    struct Id {
        std::string name;
        int* count;
    };
    std::vector<Id> ids_;
    int idOf(const std::string& clip) {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i].name == clip) return static_cast<int>(i);
        ids_.push_back({clip, nullptr});
        return static_cast<int>(ids_.size() - 1);
    }
    std::map<uintptr_t, std::string> loops_;
    std::string cursor_;
    Vec2 hotspot_;
};

}  // namespace bf
