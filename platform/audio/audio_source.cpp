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
    engine().backend().playSound(c, reinterpret_cast<uintptr_t>(this), volume * volumeScale);
}

void AudioSource::play() { playOneShot(clip); }

}  // namespace bf
