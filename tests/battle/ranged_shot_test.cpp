// Ranged troops: the shot trigger on the attack cycle mark, the latch, the
// hand-held arrow, the launch force in the troop's own axes, and the launch
// retried while its projectile or bow point is not live.
#include <gtest/gtest.h>

#include <vector>

#include "battle/archer.h"
#include "battle/arrow.h"
#include "battle/bullet_hit.h"
#include "battle/character.h"
#include "battle/shooter.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/world.h"

namespace bf {
namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A ranged troop built in code. Its Character stays switched off so that the
// test owns "Attacking"; the late step still aims by the Character's fields.
// The Animator comes first on the object, so each frame the troop reads the
// mark the animation has just reached.
class RangedTroop : public ::testing::Test {
protected:
    test::World w;
    GameObject* troop = nullptr;
    Animator* anim = nullptr;
    Character* character = nullptr;
    GameObject* bowPoint = nullptr;
    GameObject* hand = nullptr;
    archer* bow = nullptr;
    shooter* gun = nullptr;

    void SetUp() override {
        // Weightless of gravity, mass 1, no collider: the force alone moves it.
        w.engine().templates().addFromJson("Test arrow", R"({"name": "Test arrow", "components": [
            {"type": "Arrow"}, {"type": "RigidBody", "mass": 1, "useGravity": false}]})");
        w.engine().templates().addFromJson("Test bullet", R"({"name": "Test bullet",
            "components": [{"type": "bulletHit"}]})");
    }

    TemplateRef tmpl(const char* name) { return {name, w.engine().templates().find(name)}; }

    void make(bool gunner = false, float clip = 1.0f, float yaw = 0) {
        troop = w.object("Troop");
        troop->setTag("Knight");
        troop->setRotation(Quat::euler(0, yaw, 0));
        anim = troop->add<Animator>();
        anim->parameters = {"Attacking"};
        anim->states.resize(2);
        anim->states[0].name = "Attack";
        anim->states[0].length = clip;
        anim->states[0].when = "Attacking";
        anim->states[1].name = "Walk";
        anim->states[1].length = 1.0f;
        character = troop->add<Character>();
        character->setEnabled(false);
        bowPoint = w.scene().create("bow point", troop);
        bowPoint->setLocalPosition({0.25f, 1.5f, 0.6f});
        bowPoint->setLocalRotation(Quat::euler(-10, 0, 0));
        if (gunner) {
            gun = troop->add<shooter>();
            gun->arrow = tmpl("Test arrow");
            gun->animationArrow = tmpl("Test bullet");
            gun->arrowSpawner = bowPoint;
        } else {
            hand = w.scene().create("hand arrow", troop);
            hand->setActive(false);
            bow = troop->add<archer>();
            bow->arrow = tmpl("Test arrow");
            bow->arrowSpawner = bowPoint;
            bow->animationArrow = hand;
        }
        w.wake(troop);
    }

    int spawned(const char* name) {
        auto& m = w.scene().spawnedCounts();
        auto it = m.find(name);
        return it == m.end() ? 0 : it->second;
    }
    int shots() { return spawned("Test arrow"); }
    // One frame that brings a fresh animation straight to `mark`.
    void frameTo(float mark) { w.step(1, mark); }
    GameObject* lastArrow() {
        GameObject* found = nullptr;
        for (GameObject* o : w.scene().allObjects())
            if (o->get<Arrow>() && !o->removing()) found = o;
        return found;
    }
};

struct MarkCase {
    float mark;
    bool attacking;
    bool fires;
};

class ShotTrigger : public RangedTroop, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ShotTrigger, FiresFromMark095WhileAttacking) {
    const MarkCase& c = GetParam();
    make();
    anim->setBool("Attacking", c.attacking);
    frameTo(c.mark);
    EXPECT_EQ(shots(), c.fires ? 1 : 0) << "mark " << c.mark;
    EXPECT_EQ(bow->shooting, c.fires);
}

INSTANTIATE_TEST_SUITE_P(Marks, ShotTrigger,
                         ::testing::Values(MarkCase{0.95f, true, true}, MarkCase{0.9499f, true, false},
                                           MarkCase{0.999f, true, true}, MarkCase{0.5f, true, false},
                                           MarkCase{0.97f, false, false}));

struct HandCase {
    float mark;
    bool attacking;
    bool shown;
};

class HandArrow : public RangedTroop, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandArrow, ShownStrictlyBetweenMarks025And095) {
    const HandCase& c = GetParam();
    make();
    hand->setActive(!c.shown);  // so that the step has to change it
    anim->setBool("Attacking", c.attacking);
    frameTo(c.mark);
    EXPECT_EQ(hand->activeSelf(), c.shown) << "mark " << c.mark;
}

INSTANTIATE_TEST_SUITE_P(Marks, HandArrow,
                         ::testing::Values(HandCase{0.1f, false, false}, HandCase{0.25f, false, false},
                                           HandCase{0.2501f, false, true}, HandCase{0.6f, false, true},
                                           HandCase{0.9499f, false, true}, HandCase{0.95f, false, false},
                                           HandCase{0.6f, true, true}, HandCase{0.96f, true, false}));

struct LatchCase {
    float clip;
    double interval;  // between shots
};

class ShotLatch : public RangedTroop, public ::testing::WithParamInterface<LatchCase> {};

// One shot per cycle; a cycle whose 0.95 mark comes within 0.5 s of the last
// shot fires nothing.
TEST_P(ShotLatch, OneShotPerCycleUnlessStillLatched) {
    const LatchCase& c = GetParam();
    make(false, c.clip);
    anim->setBool("Attacking", true);
    std::vector<double> times;
    for (int f = 0; f < 400; ++f) {
        int before = shots();
        w.step();
        if (shots() > before) times.push_back(w.engine().time().time);
        ASSERT_LE(shots() - before, 1);
    }
    ASSERT_GE(times.size(), 4u);
    EXPECT_NEAR(times[0], c.clip * 0.95, 0.021);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], c.interval, 0.025) << i;
}

INSTANTIATE_TEST_SUITE_P(Clips, ShotLatch,
                         ::testing::Values(LatchCase{1.0f, 1.0}, LatchCase{0.6f, 0.6}, LatchCase{0.45f, 0.9}));

TEST_F(RangedTroop, LatchHoldsForHalfASecondOfGameTime) {
    make();
    anim->setBool("Attacking", true);
    frameTo(0.96f);
    ASSERT_TRUE(bow->shooting);
    const double shotAt = w.engine().time().time;
    anim->setBool("Attacking", false);
    while (bow->shooting && w.engine().time().time < shotAt + 2) w.step();
    EXPECT_NEAR(w.engine().time().time - shotAt, 0.5, 1e-4);
}

struct ForceCase {
    const char* what;
    float yaw;
    bool target;   // a live currentTarget, else castleAttackPosition only
    Vec3 aim;
    Vec3 local;    // expected force in the troop's axes
    float d;
};

class LaunchForce : public RangedTroop, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(LaunchForce, InTheTroopsOwnAxes) {
    const ForceCase& c = GetParam();
    make(false, 1.0f, c.yaw);
    GameObject* enemy = nullptr;
    if (c.target) {
        enemy = w.object("enemy", c.aim);
        enemy->setTag("Enemy");
        character->currentTarget = enemy;
        character->castleAttackPosition = {0, 0, 40};  // the live target wins
    } else {
        character->castleAttackPosition = c.aim;
    }
    anim->setBool("Attacking", true);
    frameTo(0.96f);
    ASSERT_EQ(shots(), 1);
    GameObject* a = lastArrow();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(bow->addArrowForce);
    EXPECT_NEAR(bow->shootingForce, c.d, 1e-3f);
    expectNear(a->get<RigidBody>()->pendingForce, troop->rotation() * c.local, 2e-3f);
    EXPECT_EQ(a->get<Arrow>()->arrowOwner.get(), troop);
    expectNear(a->position(), bowPoint->position());
}

INSTANTIATE_TEST_SUITE_P(
    Aims, LaunchForce,
    ::testing::Values(ForceCase{"castle ahead", 0, false, {0, 0, 10}, {0, 120, 550}, 10},
                      ForceCase{"castle, troop turned", 90, false, {10, 0, 0}, {0, 120, 550}, 10},
                      // Off to the side: only the strength comes from the aim.
                      ForceCase{"target aside", 0, true, {6, 0, 8}, {0, 120, 550}, 10},
                      // 12 d + 45 h with d = 5, h = 3 (the distance includes the height).
                      ForceCase{"target above", 0, true, {0, 3, 4}, {0, 195, 275}, 5}));

TEST_F(RangedTroop, ForceIsContinuousAndAddedOnce) {
    make();
    character->castleAttackPosition = {0, 0, 10};
    anim->setBool("Attacking", true);
    frameTo(0.96f);
    GameObject* a = lastArrow();
    ASSERT_NE(a, nullptr);
    anim->setBool("Attacking", false);
    w.step();
    // force x step / mass, not force / mass as an impulse would give.
    float dt = w.engine().time().fixedDeltaTime;
    expectNear(a->get<RigidBody>()->velocity(), Vec3{0, 120, 550} * dt, 1e-3f);
    w.step(5);
    expectNear(a->get<RigidBody>()->velocity(), Vec3{0, 120, 550} * dt, 1e-3f);
}

struct RetryCase {
    const char* what;
    bool arrowLive;
    bool bowPointLive;
};

class LaunchRetry : public RangedTroop, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(LaunchRetry, WaitsWhileProjectileOrBowPointIsGone) {
    const RetryCase& c = GetParam();
    make();
    character->castleAttackPosition = {0, 0, 10};
    GameObject* waiting = w.scene().spawn(*tmpl("Test arrow").tmpl, {}, Quat::identity());
    ObjectRef gone(w.object("gone"));
    w.scene().remove(gone.get());
    w.step();
    ASSERT_FALSE(gone.live());
    bow->newArrow = c.arrowLive ? ObjectRef(waiting) : gone;
    bow->arrowSpawner = c.bowPointLive ? ObjectRef(bowPoint) : gone;
    bow->addArrowForce = true;
    w.step(5);
    EXPECT_TRUE(bow->addArrowForce) << c.what;
    EXPECT_EQ(waiting->get<RigidBody>()->velocity(), Vec3{}) << c.what;
    // Once both are there again, the launch happens in the next late step.
    bow->newArrow = waiting;
    bow->arrowSpawner = bowPoint;
    w.step();
    EXPECT_FALSE(bow->addArrowForce);
    expectNear(waiting->get<RigidBody>()->pendingForce, {0, 120, 550}, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Missing, LaunchRetry,
                         ::testing::Values(RetryCase{"arrow removed", false, true},
                                           RetryCase{"bow point removed", true, false},
                                           RetryCase{"both gone", false, false}));

TEST_F(RangedTroop, ShooterFiresABulletThenALaunchedProjectile) {
    make(true);
    character->castleAttackPosition = {0, 0, 10};
    anim->setBool("Attacking", true);
    frameTo(0.96f);
    ASSERT_EQ(spawned("Test bullet"), 1);
    ASSERT_EQ(shots(), 1);
    GameObject* b = gun->bullet.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get<bulletHit>()->arrowOwner.get(), troop);
    expectNear(b->position(), bowPoint->position());
    expectNear(b->forward(), bowPoint->forward());
    GameObject* a = gun->newArrow.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get<Arrow>()->arrowOwner.get(), troop);
    expectNear(a->get<RigidBody>()->pendingForce, {0, 120, 550}, 2e-3f);
    // Latched for the rest of the cycle.
    w.step(2);
    EXPECT_EQ(spawned("Test bullet"), 1);
    EXPECT_EQ(shots(), 1);
}

}  // namespace
}  // namespace bf
