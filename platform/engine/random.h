#pragma once
// The game's one seeded random generator (xoshiro256**), the same sequence
// on every machine and compiler for the same seed.
#include <cstdint>

namespace bf {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t next();
    // Uniform in [lo, hi], both ends included.
    float range(float lo, float hi);
    // Uniform integer in [lo, hiExclusive); lo when the range is empty.
    int rangeInt(int lo, int hiExclusive);
    float value() { return range(0.0f, 1.0f); }

private:
    uint64_t s_[4];
};

}  // namespace bf
