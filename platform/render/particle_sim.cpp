/*
 * Works out the live particles of an effect from its setup and the elapsed time alone.
 * simulateParticles finds the numbers of the particles that can be alive, then derives for each
 * its birth, its life and its path, with hash01 supplying the same random values for the same
 * particle in every frame. Nothing is kept between calls, so a particle moves smoothly only
 * because its number and seed stay fixed. The kind decides colour, size and motion.
 */
#include "platform/render/particle_sim.h"

#include <algorithm>
#include <cmath>

namespace bf {

namespace {

// k selects an independent value for particle i: 0 sets its life, 1 its direction, 2 its upward
// share, 3 its speed. A new property needs a k not yet used, or it would move in step with
// another.
float hash01(uint32_t seed, uint32_t i, uint32_t k) {
    uint32_t h = seed * 0x9E3779B1u ^ (i + 0x7F4A7C15u) * 0x85EBCA77u ^ (k + 1) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

enum class Kind { Puff, Dust, Sparks, Explosion, Spell };

Kind kindOf(std::string_view k) {
    if (k == "dust") return Kind::Dust;
    if (k == "sparks") return Kind::Sparks;
    if (k == "explosion") return Kind::Explosion;
    if (k == "spell") return Kind::Spell;
    return Kind::Puff;
}

}  // namespace

void simulateParticles(const ParticleSetup& s, float t, float stoppedAt, std::vector<Particle>& out, size_t limit) {
    if (s.rate <= 0 || s.lifetime <= 0 || t < 0) return;
    const Kind kind = kindOf(s.kind);
    const float maxLife = s.lifetime;
    // Explosions are one burst at the start; the others emit steadily.
    const bool burst = kind == Kind::Explosion;
    const float burstCount = std::clamp(s.rate, 8.0f, 200.0f);
    float emitEnd = std::min(t, stoppedAt);
    if (!s.looping || burst) emitEnd = std::min(emitEnd, burst ? 0.08f : s.lifetime);
    double firstBorn, lastBorn;
    if (burst) {
        firstBorn = 0;
        lastBorn = burstCount - 1;
        if (emitEnd < 0.08f) lastBorn = std::floor(emitEnd / 0.08f * (burstCount - 1));
    } else {
        // Particles older than one lifetime are dead, so counting starts near the living: at t =
        // 10, rate 30 and lifetime 1 the first number is 270, however long the effect has run.
        firstBorn = std::max(0.0, std::floor(static_cast<double>(t - maxLife) * s.rate));
        // The small step back excludes a birth exactly at the end: rate 30 over 1 second gives 0
        // to 29, and t = 0 gives none.
        lastBorn = std::floor(emitEnd * s.rate - 1e-6);
    }
    size_t made = 0;
    // Oldest first, so the limit drops the youngest.
    for (double di = firstBorn; di <= lastBorn && made < limit; di += 1) {
        const uint32_t i = static_cast<uint32_t>(di);
        const float born = burst ? 0.08f * static_cast<float>(di) / std::max(1.0f, burstCount - 1)
                                 : static_cast<float>(di / s.rate);
        const float life = maxLife * (0.6f + 0.4f * hash01(s.seed, i, 0));
        const float age = t - born;
        if (age < 0 || age >= life) continue;
        const float k = age / life;  // 0 at birth, 1 at death
        const float yaw = 2 * kPi * hash01(s.seed, i, 1);
        const float up = hash01(s.seed, i, 2);
        const float jitter = 0.7f + 0.6f * hash01(s.seed, i, 3);
        const Vec3 flat{std::cos(yaw), 0, std::sin(yaw)};
        Particle p;
        p.color = s.color;
        switch (kind) {
        case Kind::Puff: {
            Vec3 dir = (flat * (1 - up * 0.6f) + Vec3{0, 0.4f + up, 0}).normalized();
            // The integral of a speed falling evenly to zero at death, so a whole life covers half
            // of what full speed would.
            float travel = s.speed * jitter * (age - 0.5f * age * k);  // slows as it spreads
            p.position = dir * travel + Vec3{0, 0.4f * age, 0};
            p.size = s.size * (1 + 1.2f * k);
            p.color.a *= 1 - k;
            break;
        }
        case Kind::Dust: {
            float travel = s.speed * 0.6f * jitter * (age - 0.5f * age * k);
            p.position = flat * travel + Vec3{0, 0.15f + 0.3f * up * age, 0};
            p.size = s.size * (1 + 1.6f * k);
            p.color = mix(s.color, {0.55f, 0.45f, 0.32f, s.color.a}, 0.5f);
            p.color.a *= 0.8f * (1 - k);
            break;
        }
        case Kind::Sparks: {
            Vec3 v = (flat * (0.4f + 0.6f * (1 - up)) + Vec3{0, 0.6f + up, 0}) * (s.speed * 1.5f * jitter);
            p.position = v * age + Vec3{0, -4.9f * age * age, 0};
            p.size = s.size * 0.5f * (1 - 0.7f * k);
            p.color = mix({1, 0.95f, 0.7f, s.color.a}, s.color, k);
            break;
        }
        case Kind::Explosion: {
            Vec3 dir = (flat * (1 - up * 0.5f) + Vec3{0, 0.2f + up, 0}).normalized();
            float travel = s.speed * 2.2f * jitter * (age - 0.5f * age * k);
            p.position = dir * travel + Vec3{0, 0.8f * age * k, 0};
            p.size = s.size * (1.2f + 2.5f * k);
            Color fire = mix({1, 0.92f, 0.55f, 1}, {0.95f, 0.38f, 0.1f, 1}, std::min(1.0f, k * 2.5f));
            // Smoke starts to mix in at k = 0.3 and has replaced the fire by 0.8; the fire itself
            // has turned from pale yellow to orange by 0.4.
            p.color = mix(fire, {0.3f, 0.28f, 0.27f, 0.8f}, std::clamp(k * 2 - 0.6f, 0.0f, 1.0f));
            p.color = {p.color.r * s.color.r, p.color.g * s.color.g, p.color.b * s.color.b, p.color.a * s.color.a};
            p.color.a *= 1 - k * k;
            break;
        }
        case Kind::Spell: {
            float angle = yaw + age * 5;
            float radius = 0.25f + s.speed * 0.25f * age * jitter;
            p.position = {std::cos(angle) * radius, s.speed * 0.6f * age + up * 0.3f, std::sin(angle) * radius};
            p.size = s.size * (0.6f + 0.4f * std::sin(age * 18 + yaw)) * (1 - 0.5f * k);
            p.color = mix(s.color, {1, 1, 1, s.color.a}, 0.3f * (1 - k));
            p.color.a *= 1 - k;
            break;
        }
        }
        if (p.size <= 0 || p.color.a <= 0.003f) continue;
        out.push_back(p);
        ++made;
    }
}

}  // namespace bf
