/*
 * Turns synthesised clips into SDL_mixer chunks and shares a fixed pool of channels between
 * one-shot sounds and loops. A successful open() builds the known clips up front; play() and
 * playLoop() then fetch chunks by name and choose a channel themselves. Two records steer that
 * choice: the last sound given to a channel, which limits repeats, and the loop channels by
 * source, which one-shots skip. Without an open device, playback calls return without sounding
 * anything, though the master volume is still remembered.
 */
#include "platform/sdl/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/engine/log.h"

namespace bf {

namespace {
constexpr int kRate = 44100;
constexpr int kChannels = 32;
}  // namespace

struct AudioMixer::Impl {
    bool open = false;
    bool sdlAudio = false;
    struct Clip {
        std::vector<int16_t> stereo;
        Mix_Chunk* chunk = nullptr;
    };
    // Chunks point into their own entry's sample buffer, so an entry's samples must not be resized
    // or replaced while its chunk exists. Map nodes stay put on insertion, which keeps the
    // pointers handed out by clip() valid.
    std::map<std::string, Clip, std::less<>> clips;
    // What each mixer channel was last given: (source, clip name).
    std::vector<std::pair<uintptr_t, std::string>> channelOwner = std::vector<std::pair<uintptr_t, std::string>>(kChannels);
    // Channels that loop (the music), by source; one-shots never take them.
    std::map<uintptr_t, int> loops;
    bool looping(int ch) const {
        for (auto& [s, c] : loops)
            if (c == ch) return true;
        return false;
    }

    Clip* clip(const std::string& name);
    ~Impl();
};

AudioMixer::Impl::~Impl() {
    if (open) {
        // Playback stops before the chunks are freed, and the sample vectors outlive both because
        // members are destroyed after this body.
        Mix_HaltChannel(-1);
        for (auto& [n, c] : clips)
            if (c.chunk) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
    }
    if (sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioMixer::Impl::Clip* AudioMixer::Impl::clip(const std::string& name) {
    auto it = clips.find(name);
    if (it != clips.end()) return &it->second;
    std::vector<int16_t> mono = synthesizeClip(name, kRate);
    Clip c;
    c.stereo.resize(mono.size() * 2);
    // Each mono sample goes to both the left and right slot: 10, -4 becomes 10, 10, -4, -4.
    for (size_t i = 0; i < mono.size(); ++i) c.stereo[2 * i] = c.stereo[2 * i + 1] = mono[i];
    auto [pos, inserted] = clips.emplace(name, std::move(c));
    Clip& stored = pos->second;
    // QuickLoad does not copy: the samples live in the map entry.
    stored.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(stored.stereo.data()),
                                     static_cast<Uint32>(stored.stereo.size() * sizeof(int16_t)));
    return &stored;
}

AudioMixer::AudioMixer() : impl_(std::make_unique<Impl>()) {}
AudioMixer::~AudioMixer() = default;

bool AudioMixer::open() {
    Impl& m = *impl_;
    auto tryOpen = [&]() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        // Records that this object holds a reference to the audio subsystem, so the destructor
        // gives back exactly one.
        m.sdlAudio = true;
        // No format changes allowed: SDL converts, and the clips stay 16-bit stereo.
        if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m.sdlAudio = false;
            return false;
        }
        return true;
    };
    m.open = tryOpen();
    if (!m.open) {
        // Copied before the retry, because a second failure would overwrite SDL's error text.
        std::string why = SDL_GetError();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        if (!driver || std::string(driver) != "dummy") {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            m.open = tryOpen();
            if (m.open) log::info("no sound device ({}); sound goes to the dummy driver", why);
        }
        if (!m.open) {
            log::warning("no sound device ({}); the game runs silent", SDL_GetError());
            return false;
        }
    }
    Mix_AllocateChannels(kChannels);
    for (const std::string& name : synthClipNames()) m.clip(name);
    // Applies a volume that was set before the device existed.
    setMasterVolume(master_);
    return true;
}

bool AudioMixer::silent() const { return !impl_->open; }

int AudioMixer::voices() const { return impl_->open ? Mix_Playing(-1) : 0; }

void AudioMixer::play(const std::string& name, uintptr_t source, float volume) {
    Impl& m = *impl_;
    if (name.empty()) return;
    const auto& known = synthClipNames();
    if (std::find(known.begin(), known.end(), name) == known.end())
        log::once("sound:" + name, "sound clip '{}' is not one of the game's sounds; playing a blip", name);
    if (!m.open || volume <= 0) return;
    Impl::Clip* c = m.clip(name);
    if (!c || !c->chunk) return;
    int same = 0, freeChannel = -1;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (m.looping(ch)) continue;
        // Owner entries are not cleared when a sound ends, so only playing channels may count
        // towards the source's limit.
        if (!Mix_Playing(ch)) {
            if (freeChannel < 0) freeChannel = ch;
            continue;
        }
        const auto& owner = m.channelOwner[static_cast<size_t>(ch)];
        if (owner.first == source && owner.second == name) ++same;
    }
    if (same >= kVoicesPerClip) return;
    if (freeChannel < 0) {
        // Every channel busy: the oldest sound makes way.
        freeChannel = Mix_GroupOldest(-1);
        if (freeChannel < 0 || m.looping(freeChannel)) return;
        Mix_HaltChannel(freeChannel);
    }
    // A channel keeps its previous volume, so it is set before each start; 0.5 gives 64 of
    // SDL_mixer's 128.
    Mix_Volume(freeChannel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_PlayChannel(freeChannel, c->chunk, 0) >= 0) m.channelOwner[static_cast<size_t>(freeChannel)] = {source, name};
}

void AudioMixer::playLoop(const std::string& name, uintptr_t source, float volume) {
    Impl& m = *impl_;
    // Runs before the other checks, so an empty name or a closed device still ends the source's
    // old loop.
    stopLoop(source);
    if (!m.open || name.empty()) return;
    Impl::Clip* c = m.clip(name);
    if (!c || !c->chunk) return;
    int channel = -1;
    // Searches from channel 31 down while play() fills from 0 up, which keeps the two apart. A
    // loop never evicts a sound: with no free channel it simply does not start.
    for (int ch = kChannels - 1; ch >= 0 && channel < 0; --ch)
        if (!m.looping(ch) && !Mix_Playing(ch)) channel = ch;
    if (channel < 0) return;
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_PlayChannel(channel, c->chunk, -1) >= 0) {
        m.loops[source] = channel;
        m.channelOwner[static_cast<size_t>(channel)] = {source, name};
    }
}

void AudioMixer::stopLoop(uintptr_t source) {
    Impl& m = *impl_;
    auto it = m.loops.find(source);
    if (it == m.loops.end()) return;
    if (m.open) Mix_HaltChannel(it->second);
    // Forgetting the entry returns the channel to the one-shots.
    m.loops.erase(it);
}

void AudioMixer::setMasterVolume(float v) {
    master_ = std::clamp(v, 0.0f, 1.0f);
    if (impl_->open) Mix_MasterVolume(static_cast<int>(master_ * MIX_MAX_VOLUME));
}

}  // namespace bf
