// Wizards raise skeletons in batches between fights: timing of a batch, the
// random offsets, the standing-still phase, and a batch of none.
#include "platform/render/particle_effect.h"
#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

class WizardTest : public BattleTest {
protected:
    static constexpr double kFrame = kDt + 1e-6;  // a wait ends within one frame

    GameObject* wizard(int amount, float rest) {
        GameObject* w = troop("Knight wizard", {0, 0, 0});
        unit(w)->skeletonAmount = amount;
        unit(w)->newSkeletonsWaitTime = rest;
        return w;
    }
    int raised() const {
        auto& s = const_cast<WizardTest*>(this)->scene().spawnedCounts();
        auto it = s.find("Knight skeleton");
        return it == s.end() ? 0 : it->second;
    }
    double now() { return engine().time().time; }

    // What one wizard did, frame by frame, until `until` seconds.
    struct Journal {
        std::vector<double> raisedAt;
        std::vector<double> batchStart, batchEnd;  // wizardSpawns set / cleared
        std::vector<double> effectOn, effectOff;
        bool stoppedWhileRaising = true;
        bool spawningWhileRaising = true;
        bool spawningWhileResting = false;
    };
    Journal watch(GameObject* w, double until) {
        Journal j;
        Character* c = unit(w);
        bool raising = c->wizardSpawns, effect = false;
        const int before = raised();
        while (now() < until - 1e-9) {
            step();
            while (before + static_cast<int>(j.raisedAt.size()) < raised()) j.raisedAt.push_back(now());
            if (c->wizardSpawns != raising) (c->wizardSpawns ? j.batchStart : j.batchEnd).push_back(now());
            raising = c->wizardSpawns;
            if (raising) {
                j.stoppedWhileRaising = j.stoppedWhileRaising && w->get<NavAgent>()->isStopped();
                j.spawningWhileRaising = j.spawningWhileRaising && w->get<Animator>()->getBool("Spawning");
            } else {
                j.spawningWhileResting = j.spawningWhileResting || w->get<Animator>()->getBool("Spawning");
            }
            ParticleEffect* e = c->spawnEffect->get<ParticleEffect>();
            if (e->isPlaying() != effect) (e->isPlaying() ? j.effectOn : j.effectOff).push_back(now());
            effect = e->isPlaying();
        }
        return j;
    }
};

TEST_F(WizardTest, BatchOfThreeSpreadsOverTwoSecondsThenRests) {
    GameObject* w = wizard(3, 4);
    Journal j = watch(w, 8.0);
    // The first batch begins in the start step, in the first frame.
    const double t0 = kDt;
    ASSERT_GE(j.batchStart.size(), 2u);
    EXPECT_NEAR(j.batchStart[0], t0, 1e-9);
    ASSERT_EQ(j.raisedAt.size(), 4u);
    // Each wait ends on a frame, so chained waits may each run up to a frame
    // long: the n-th event of the batch is allowed n frames.
    EXPECT_NEAR(j.raisedAt[0], t0 + 0.5, kFrame);
    EXPECT_NEAR(j.raisedAt[1], t0 + 0.5 + 2.0 / 3, 2 * kFrame);
    EXPECT_NEAR(j.raisedAt[2], t0 + 0.5 + 4.0 / 3, 3 * kFrame);
    ASSERT_FALSE(j.effectOn.empty());
    ASSERT_FALSE(j.effectOff.empty());
    EXPECT_NEAR(j.effectOn[0], t0 + 0.5, kFrame);
    EXPECT_NEAR(j.effectOff[0], t0 + 2.5, 4 * kFrame);
    ASSERT_FALSE(j.batchEnd.empty());
    EXPECT_NEAR(j.batchEnd[0], t0 + 3.0, 5 * kFrame);
    // Then the rest of 4 seconds, and the next batch.
    EXPECT_NEAR(j.batchStart[1], t0 + 7.0, 6 * kFrame);
    EXPECT_NEAR(j.raisedAt[3], t0 + 7.5, 7 * kFrame);
    EXPECT_TRUE(j.stoppedWhileRaising);
    EXPECT_TRUE(j.spawningWhileRaising);
    EXPECT_FALSE(j.spawningWhileResting);
}

TEST_F(WizardTest, SkeletonsAppearBesideTheWizardOnWorldAxesUnturnedAndUnparented) {
    // Turned and moved away from the origin: the offsets still go along world x and z.
    GameObject* w = wizard(4, 100);
    w->setPose({20, 0, -10}, Quat::euler(0, 135, 0));
    run(3.0);
    std::vector<GameObject*> skeletons;
    for (GameObject* o : scene().allObjects())
        if (o->sourceTemplate() && o->sourceTemplate()->name() == "Knight skeleton") skeletons.push_back(o);
    ASSERT_EQ(skeletons.size(), 4u);
    for (GameObject* s : skeletons) {
        const Vec3 d = s->position() - w->position();
        EXPECT_GE(d.x, 1.0f);
        EXPECT_LE(d.x, 2.0f);
        EXPECT_GE(d.z, -0.5f);
        EXPECT_LE(d.z, 0.5f);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_EQ(s->parent(), nullptr);
        EXPECT_NEAR(distance(s->forward(), Vec3::forward()), 0, 1e-5);
        EXPECT_TRUE(s->compareTag("Knight"));
    }
    EXPECT_NE(skeletons[0]->position(), skeletons[1]->position());
}

TEST_F(WizardTest, ZeroSkeletonsStillPausesHalfAndHalfASecond) {
    GameObject* w = wizard(0, 2);
    Journal j = watch(w, 4.0);
    const double t0 = kDt;
    EXPECT_TRUE(j.raisedAt.empty());
    ASSERT_GE(j.batchStart.size(), 2u);
    ASSERT_GE(j.batchEnd.size(), 1u);
    EXPECT_NEAR(j.batchEnd[0] - j.batchStart[0], 1.0, kFrame);
    EXPECT_NEAR(j.batchStart[1], t0 + 3.0, 2 * kFrame);
    EXPECT_TRUE(j.stoppedWhileRaising);
}

TEST_F(WizardTest, WaitsWhileAQuarryIsInReach) {
    GameObject* w = wizard(1, 1);
    w->get<NavAgent>()->stoppingDistance = 1;  // chases but does not strike: "Attacking" stays off
    GameObject* foe = troop("Enemy soldier", {5, 0, 0});
    unit(foe)->lives = 1e6f;
    unit(foe)->damage = 0;
    unit(foe)->minAttackDistance = 0;
    // The first batch begins before the wizard has seen anyone.
    Journal first = watch(w, 9.0);
    EXPECT_EQ(first.raisedAt.size(), 1u);
    EXPECT_EQ(first.batchStart.size(), 1u);
    EXPECT_FALSE(w->get<Animator>()->getBool("Attacking"));
    EXPECT_EQ(unit(w)->currentTarget.get(), foe);

    scene().remove(foe);
    Journal after = watch(w, 11.0);
    EXPECT_EQ(after.raisedAt.size(), 1u);
}

}  // namespace
}  // namespace bf::test
