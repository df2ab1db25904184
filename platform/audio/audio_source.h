#pragma once
// An audio source: plays clips once, at its object, through the backend.
#include "platform/engine/behaviour.h"

namespace bf {

class Backend;

class AudioSource : public Behaviour {
    BF_BEHAVIOUR(AudioSource)
private:
    // The backend's number for the clip last played, so that a clip played
    // every frame is looked up by name once. First: a strike reads nothing else.
    int soundId_ = -1;
    int played_ = 0;
    const Backend* idFrom_ = nullptr;

public:
    void fields(Fields& f) override;
    void start() override;
    float volume = 1;
    SoundRef clip;          // played at start when playOnAwake
    bool playOnAwake = false;
    bool loop = false;      // a looping clip (background music) repeats

    void playOneShot(const SoundRef& c, float volumeScale = 1);
    // The source's own clip: once, or over and over when `loop` is set
    // (until stop() or the source's removal).
    void play();
    void stop();
    void onDestroy() override { stop(); }
    int playedCount() const { return played_; }

private:
    bool looping_ = false;
};

}  // namespace bf
