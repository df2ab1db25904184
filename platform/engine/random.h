#pragma once
// The game's one seeded random generator (xoshiro256**), the same sequence
// on every machine and compiler for the same seed.
#include <array>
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

    // The whole generator state, so a replay can start where a scene did.
    std::array<uint64_t, 4> state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    void setState(const std::array<uint64_t, 4>& s) {
        s_[0] = s[0];
        s_[1] = s[1];
        s_[2] = s[2];
        s_[3] = s[3];
    }

private:
    uint64_t s_[4];
};

}  // namespace bf
