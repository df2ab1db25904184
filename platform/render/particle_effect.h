#pragma once
// A particle effect (death, placement, dust, explosion, spell). Plays on
// start when playOnAwake; an effect spawned from a template removes its
// object after `lifetime` seconds when removeWhenDone is set.
#include <string>

#include "platform/engine/behaviour.h"

namespace bf {

class ParticleEffect : public Behaviour {
    BF_BEHAVIOUR(ParticleEffect)
public:
    void fields(Fields& f) override;
    void checkData(std::vector<std::string>& problems) const override;
    void start() override;
    void update() override;

    std::string kind = "puff";  // puff, dust, sparks, explosion, spell
    Color color{1, 1, 1, 1};
    float rate = 30;        // particles per second while playing
    float lifetime = 1.0f;  // seconds a particle lives; also the effect's own length
    float speed = 2.0f;
    float size = 0.3f;
    bool playOnAwake = true;
    bool looping = false;
    bool removeWhenDone = false;

    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    float playingTime() const { return elapsed_; }

private:
    bool playing_ = false;
    float elapsed_ = 0;
};

}  // namespace bf
