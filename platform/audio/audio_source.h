#pragma once
// An audio source: plays clips once, at its object, through the backend.
#include "platform/engine/behaviour.h"

namespace bf {

class AudioSource : public Behaviour {
    BF_BEHAVIOUR(AudioSource)
public:
    void fields(Fields& f) override;
    void start() override;
    float volume = 1;
    SoundRef clip;          // played at start when playOnAwake
    bool playOnAwake = false;
    bool loop = false;      // a looping clip (background music) repeats

    void playOneShot(const SoundRef& c, float volumeScale = 1);
    void play();  // the source's own clip
    int playedCount() const { return played_; }

private:
    int played_ = 0;
};

}  // namespace bf
