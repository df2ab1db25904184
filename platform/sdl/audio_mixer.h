#pragma once
// The sound device and the synthesised clips (SDL2_mixer). Opens the
// system's device, else SDL's dummy driver, else stays silent: the game
// runs the same either way.
#include <cstdint>
#include <memory>
#include <string>

namespace bf {

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the device and synthesises the clips; false when silent.
    bool open();
    // Plays a clip once. One source never has more than kVoicesPerClip
    // copies of the same clip sounding, so rapid hits do not pile up.
    void play(const std::string& clip, uintptr_t source, float volume);
    // Plays a clip over and over on a channel of its own for `source`.
    void playLoop(const std::string& clip, uintptr_t source, float volume);
    void stopLoop(uintptr_t source);
    void setMasterVolume(float v);
    float masterVolume() const { return master_; }
    bool silent() const;
    // Voices sounding now (tests and the run report).
    int voices() const;

    static constexpr int kVoicesPerClip = 3;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    float master_ = 1;
};

}  // namespace bf
