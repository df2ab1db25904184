// Arrows and bullets in flight, on the real projectile templates and real
// physics: what they pass, what stops them, and how long they last. Neither
// ever changes a unit's lives.
#include <gtest/gtest.h>

#include "battle/arrow.h"
#include "battle/bullet_hit.h"
#include "battle/character.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "tests/support/world.h"

namespace bf {
namespace {

class Projectiles : public ::testing::Test {
protected:
    test::World w;

    // A unit's body as the troop templates give it; its Character only holds lives.
    GameObject* unit(const char* name, const char* tag, Vec3 at) {
        GameObject* u = w.object(name, at);
        u->setTag(tag);
        auto* c = u->add<CapsuleCollider>();
        c->radius = 0.45f;
        c->height = 2.0f;
        c->center = {0, 1, 0};
        auto* ch = u->add<Character>();
        ch->setEnabled(false);
        ch->lives = 100;
        w.wake(u);
        return u;
    }
    GameObject* castle(Vec3 at) {
        GameObject* c = w.object("castle", at);
        c->setTag("Enemy Castle");
        c->add<BoxCollider>()->size = {6, 8, 2};
        w.wake(c);
        return c;
    }
    GameObject* ground() {
        GameObject* g = w.object("Battle ground");
        g->setTag("Battle ground");
        auto* gc = g->add<GroundCollider>();
        gc->size = {80, 80};
        gc->cells = 8;
        w.wake(g);
        return g;
    }
    GameObject* spawn(const char* tmpl, Vec3 at, Quat rot, GameObject* owner) {
        const Template* t = w.engine().templates().find(tmpl);
        EXPECT_NE(t, nullptr) << tmpl;
        GameObject* p = w.scene().spawn(*t, at, rot);
        if (auto* a = p->get<Arrow>()) a->arrowOwner = owner;
        if (auto* b = p->get<bulletHit>()) b->arrowOwner = owner;
        return p;
    }
    // An arrow flying level along +z, gravity off, so its path is a line.
    GameObject* levelArrow(Vec3 at, float speed, GameObject* owner) {
        GameObject* a = spawn("Arrow", at, Quat::identity(), owner);
        auto* body = a->get<RigidBody>();
        body->useGravity = false;
        body->setVelocity({0, 0, speed});
        return a;
    }
    static float lives(GameObject* u) { return u->get<Character>()->lives; }
};

class ArrowHit : public Projectiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArrowHit, PassesItsOwnTroopAndSticksInFriendOrFoe) {
    GameObject* owner = unit("archer", "Knight", {0, 0, 2});
    GameObject* other = unit("other", GetParam(), {0, 0, 8});
    GameObject* a = levelArrow({0, 1, 0}, 20, owner);
    ObjectRef arrow(a);
    w.run(0.2);  // through the owner
    ASSERT_TRUE(arrow.live());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_NEAR(a->get<RigidBody>()->velocity().z, 20, 1e-3f);
    w.run(0.3);
    ASSERT_TRUE(arrow.live());
    ASSERT_EQ(a->parent(), other);
    auto* body = a->get<RigidBody>();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->velocity(), Vec3{});
    Vec3 offset = a->position() - other->position();
    EXPECT_LT(offset.z, 0.5f);  // stuck at the body's surface, not beyond it
    // Moves with the unit...
    other->setPosition({5, 0, 8});
    w.step(3);
    Vec3 moved = a->position() - other->position();
    EXPECT_NEAR(distance(moved, offset), 0, 1e-3f);
    EXPECT_EQ(lives(owner), 100);
    EXPECT_EQ(lives(other), 100);
    // ...and goes with it.
    w.scene().remove(other);
    w.step();
    EXPECT_FALSE(arrow.live());
}

INSTANTIATE_TEST_SUITE_P(Tags, ArrowHit, ::testing::Values("Knight", "Enemy"));

TEST_F(Projectiles, ArrowFallsThroughACastleAndIsGoneOnTheGround) {
    ground();
    castle({0, 0, 4});
    GameObject* a = spawn("Arrow", {0, 3, 0}, Quat::identity(), nullptr);
    a->get<RigidBody>()->setVelocity({0, 0, 10});
    ObjectRef arrow(a);
    w.run(0.6);  // the castle lies behind it now, 1.2 above the ground
    ASSERT_TRUE(arrow.live());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_GT(a->position().z, 5.5f);
    EXPECT_NEAR(a->get<RigidBody>()->velocity().z, 10, 1e-3f);
    w.run(0.4);  // it reaches the ground at about 0.78 s
    EXPECT_FALSE(arrow.live());
}

TEST_F(Projectiles, ArrowTouchingNothingIsGoneAfterFiveSeconds) {
    GameObject* a = spawn("Arrow", {0, 50, 0}, Quat::identity(), nullptr);
    a->get<RigidBody>()->useGravity = false;
    ObjectRef arrow(a);
    w.run(4.96);
    EXPECT_TRUE(arrow.live());
    w.run(0.06);
    EXPECT_FALSE(arrow.live());
}

struct BulletCase {
    double dt;
    float yaw;
};

class BulletStep : public Projectiles, public ::testing::WithParamInterface<BulletCase> {};

TEST_P(BulletStep, MovesTwoUnitsAlongItsForwardEveryFrame) {
    const BulletCase& c = GetParam();
    Quat rot = Quat::euler(0, c.yaw, 0);
    GameObject* b = spawn("Bullet", {1, 1, 1}, rot, nullptr);
    w.step(10, c.dt);
    Vec3 expected = Vec3{1, 1, 1} + rot * Vec3{0, 0, 20};
    EXPECT_NEAR(distance(b->position(), expected), 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, BulletStep,
                         ::testing::Values(BulletCase{0.02, 0}, BulletCase{0.05, 0}, BulletCase{1.0 / 60, 30}));

TEST_F(Projectiles, BulletPassesOwnerCastleAndGroundAndStopsAtTheFirstUnit) {
    ground();
    GameObject* owner = unit("gunner", "Knight", {0, 0, 3});
    castle({0, 0, 12});
    GameObject* friendly = unit("friend", "Knight", {0, 0, 30});
    GameObject* foe = unit("foe", "Enemy", {0, 0, 40});
    ObjectRef bullet(spawn("Bullet", {0, 1, 0}, Quat::identity(), owner));
    w.step(10);  // 20 units on: past the owner and the castle
    ASSERT_TRUE(bullet.live());
    w.step(6);  // the friend at 30 is the first unit that is not its owner
    EXPECT_FALSE(bullet.live());
    EXPECT_EQ(lives(owner), 100);
    EXPECT_EQ(lives(friendly), 100);
    EXPECT_EQ(lives(foe), 100);

    // Aimed into the ground, it goes on below it.
    GameObject* down = spawn("Bullet", {20, 1, 0}, Quat::euler(45, 0, 0), owner);
    ObjectRef sinking(down);
    w.step(6);
    ASSERT_TRUE(sinking.live());
    EXPECT_LT(down->position().y, -5.0f);
}

TEST_F(Projectiles, BulletMeetingNoUnitIsGoneAfterFiveSeconds) {
    ObjectRef bullet(spawn("Bullet", {0, 1, 0}, Quat::identity(), nullptr));
    w.run(4.96);
    EXPECT_TRUE(bullet.live());
    w.run(0.06);
    EXPECT_FALSE(bullet.live());
}

}  // namespace
}  // namespace bf
