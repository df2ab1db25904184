/*
 * Spreads one seed over four 64-bit words of state and draws numbers from them; each draw advances
 * the state, so the order of calls decides the values.
 */
#include "platform/engine/random.h"

namespace bf {

static uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void Random::reseed(uint64_t seed) {
    for (auto& s : s_) s = splitmix(seed);
}

uint64_t Random::next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    // Taken before the xors below change this word.
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

float Random::range(float lo, float hi) {
    // 24 random bits over 2^24 - 1 steps reach both ends.
    double u = static_cast<double>(next() >> 40) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(lo + (hi - lo) * u);
}

int Random::rangeInt(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    // Widened to 64 bits so the difference cannot overflow: lo -5 and hiExclusive 3 give 8, hence
    // results from -5 to 2.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hiExclusive) - lo);
    return lo + static_cast<int>(next() % span);
}

}  // namespace bf
