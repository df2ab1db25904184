/*
 * Runs the clock of one particle effect: play() zeroes it, update() advances it by the frame time
 * and ends a non-looping effect once its lifetime is reached, and stop() halts it where it stands.
 */
#include "platform/render/particle_effect.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace bf {

void ParticleEffect::fields(Fields& f) {
    f.field("kind", kind);
    f.field("color", color);
    f.field("rate", rate);
    f.field("lifetime", lifetime);
    f.field("speed", speed);
    f.field("size", size);
    f.field("playOnAwake", playOnAwake);
    f.field("looping", looping);
    f.field("removeWhenDone", removeWhenDone);
}

void ParticleEffect::checkData(std::vector<std::string>& problems) const {
    for (const char* k : {"puff", "dust", "sparks", "explosion", "spell"})
        if (kind == k) return;
    problems.push_back("field 'kind': no effect kind '" + kind + "' (puff, dust, sparks, explosion or spell)");
}

void ParticleEffect::start() {
    if (playOnAwake) play();
    // Removal waits twice the lifetime: births go on for one lifetime and the last particle may
    // live nearly another, so with lifetime 1 the object goes after 2 seconds.
    if (removeWhenDone) scene().remove(&gameObject(), lifetime * 2);
}

void ParticleEffect::update() {
    if (!playing_) return;
    elapsed_ += engine().time().deltaTime;
    if (!looping && elapsed_ >= lifetime) playing_ = false;
}

void ParticleEffect::play() {
    playing_ = true;
    elapsed_ = 0;
}

void ParticleEffect::stop() { playing_ = false; }

}  // namespace bf
