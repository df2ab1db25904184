#pragma once
// Particles of a ParticleEffect, worked out from the effect's fields and
// how long it has been playing: particle i is born at i / rate and follows
// a path fixed by its number, so drawing needs no state and any frame can
// be drawn on its own. Kinds: "puff" (soft rising cloud), "dust" (low,
// spreading, brown), "sparks" (fast, falling, bright), "explosion" (a
// burst of fire and smoke), "spell" (swirling, rising).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

struct ParticleSetup {
    std::string_view kind = "puff";
    Color color{1, 1, 1, 1};
    float rate = 30;
    float lifetime = 1;
    float speed = 2;
    float size = 0.3f;
    bool looping = false;
    uint32_t seed = 1;  // per effect, so that two effects do not look alike
};

struct Particle {
    Vec3 position;  // relative to the effect's origin, world axes
    float size = 0;
    Color color;
};

// The live particles at `elapsed` seconds since the effect started to
// play. Births stop at `stoppedAt` (the effect was stopped, or a
// non-looping one reached its length); those born fly on to the end of
// their lives. Appends to `out`; never more than `limit` particles.
void simulateParticles(const ParticleSetup& s, float elapsed, float stoppedAt, std::vector<Particle>& out,
                       size_t limit = 2000);

}  // namespace bf
