/*
 * Plays a component's clip through the engine's backend, once or as a loop; the object's own
 * address is the key by which stop() later ends the loop that play() began.
 */
#include "platform/audio/audio_source.h"

#include "platform/engine/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace bf {

void AudioSource::fields(Fields& f) {
    f.field("volume", volume);
    f.field("clip", clip);
    f.field("playOnAwake", playOnAwake);
    f.field("loop", loop);
}

void AudioSource::start() {
    if (playOnAwake && clip) play();
}

void AudioSource::playOneShot(const SoundRef& c, float volumeScale) {
    if (!c) return;
    ++played_;
    Backend& b = engine().backend();
    // A number obtained from one backend may mean nothing to another, so a switch starts over from
    // -1.
    if (idFrom_ != &b) {
        idFrom_ = &b;
        soundId_ = -1;
    }
    soundId_ = b.playSoundById(soundId_, c, reinterpret_cast<uintptr_t>(this), volume * volumeScale);
}

void AudioSource::play() {
    if (!loop) return playOneShot(clip);
    if (!clip) return;
    ++played_;
    looping_ = true;
    engine().backend().playLoop(clip, reinterpret_cast<uintptr_t>(this), volume);
}

void AudioSource::stop() {
    // One-shots never set looping_, so stop() leaves them alone.
    if (!looping_) return;
    looping_ = false;
    engine().backend().stopLoop(reinterpret_cast<uintptr_t>(this));
}

}  // namespace bf
