// Particle effects worked out from their fields and play time.
#include <gtest/gtest.h>

#include <limits>

#include "platform/render/particle_sim.h"

namespace bf {
namespace {

// Works out the particles of an effect for a chosen moment and checks how many live and where they
// are. Each call starts from the setup and a time alone, so a test can jump to any moment without
// stepping through earlier ones. Infinity as the stop time means the effect is never stopped.
constexpr float kForever = std::numeric_limits<float>::infinity();

std::vector<Particle> at(const ParticleSetup& s, float t, float stoppedAt = kForever, size_t limit = 2000) {
    std::vector<Particle> out;
    simulateParticles(s, t, stoppedAt, out, limit);
    return out;
}

TEST(Particles, ASteadyEffectKeepsAboutRateTimesLifetimeAlive) {
    ParticleSetup s;
    s.rate = 50;
    s.lifetime = 1;
    s.looping = true;
    EXPECT_TRUE(at(s, 0).size() <= 1u);
    size_t steady = at(s, 5).size();
    // Lifetimes vary from 60 to 100 per cent of `lifetime`, some fade out early.
    EXPECT_GT(steady, 25u);
    // At most 50 are born within one lifetime; with lives spread evenly between 0.6 and 1 second,
    // about 40 would be alive.
    EXPECT_LE(steady, 50u);
    EXPECT_EQ(at(s, 5, 5, 10).size(), 10u) << "the cap holds";
}

TEST(Particles, BirthsEndWhenStoppedOrAtTheEndOfAOneShotEffect) {
    ParticleSetup loop;
    loop.looping = true;
    loop.lifetime = 0.8f;
    EXPECT_FALSE(at(loop, 3.1f, 3.0f).empty()) << "the last ones still fly";
    EXPECT_TRUE(at(loop, 3.0f + 0.81f, 3.0f).empty()) << "all gone one lifetime after the stop";

    ParticleSetup once;
    once.lifetime = 1;
    EXPECT_FALSE(at(once, 0.9f).empty());
    // Births end at 1 second and no particle outlives 1 second more, so nothing is left after 2.
    EXPECT_TRUE(at(once, 2.01f).empty()) << "a one-shot effect emits only for its length";
    EXPECT_TRUE(at(once, -1).empty());
}

TEST(Particles, SameEffectSameParticlesAnotherSeedOthers) {
    ParticleSetup s;
    s.kind = "sparks";
    auto a = at(s, 0.5f), b = at(s, 0.5f);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    s.seed = 2;
    auto c = at(s, 0.5f);
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a.front().position, c.front().position);
}

TEST(Particles, AnExplosionIsOneBurst) {
    ParticleSetup s;
    s.kind = "explosion";
    s.rate = 60;
    s.lifetime = 1.5f;
    // The burst holds `rate` particles, not rate times lifetime, which would be 90. The shortest
    // life is 0.9 seconds, so none has gone yet.
    EXPECT_EQ(at(s, 0.1f).size(), 60u);
    EXPECT_LT(at(s, 1.2f).size(), 60u) << "the short-lived ones are gone";
    s.looping = true;
    EXPECT_TRUE(at(s, 3.0f).empty()) << "a looping explosion does not explode again";
}

TEST(Particles, EachKindMovesItsOwnWay) {
    auto meanHeight = [](const std::vector<Particle>& ps) {
        float y = 0;
        for (const Particle& p : ps) y += p.position.y;
        return ps.empty() ? 0 : y / static_cast<float>(ps.size());
    };
    ParticleSetup s;
    s.rate = 200;
    s.lifetime = 1;
    s.speed = 2;
    s.kind = "puff";
    EXPECT_GT(meanHeight(at(s, 0.6f)), 0.4f) << "smoke rises";
    s.kind = "dust";
    EXPECT_LT(meanHeight(at(s, 0.6f)), 0.45f) << "dust stays low";
    s.kind = "sparks";
    std::vector<Particle> sparks = at(s, 0.95f);
    ASSERT_FALSE(sparks.empty());
    float lowest = 0;
    // Starting from 0, the minimum turns negative only if a particle is below the origin.
    for (const Particle& p : sparks) lowest = std::min(lowest, p.position.y);
    EXPECT_LT(lowest, 0) << "old sparks have fallen below where they started";
    ParticleSetup none;
    none.rate = 0;
    EXPECT_TRUE(at(none, 1).empty());
    // The rate is restored so that the zero lifetime is tested alone.
    none.rate = 10;
    none.lifetime = 0;
    EXPECT_TRUE(at(none, 1).empty());
}

}  // namespace
}  // namespace bf
