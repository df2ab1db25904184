#include <random>

#include "tests/physics/bullet_mirror.h"
#include "tests/physics/physics_fixture.h"

namespace bf::test {
namespace {

class RaycastTest : public PhysicsTest {
protected:
    void SetUp() override {
        // Along +z: a trigger, a collider that rays ignore, the target, and
        // a wall behind it that the first hit must hide.
        shape<SphereCollider>("Trigger", {0, 0, 4}, [](SphereCollider& c) { c.isTrigger = true; });
        world.wake(world.scene().find("Trigger"));
        box("Ghost", {0, 0, 7})->raycastTarget = false;
        target = box("Target", {0, 0, 12}, {2, 2, 2});
        box("Wall", {0, 0, 20}, {20, 20, 1});
    }
    BoxCollider* target = nullptr;
};

TEST_F(RaycastTest, FirstHitSkipsTriggersAndNonTargets) {
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object, &target->gameObject());
    EXPECT_EQ(hit.collider, target);
    EXPECT_NEAR(hit.point.z, 11, 1e-3);
    EXPECT_NEAR(hit.distance, 11, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);

    // Unlimited by default: from far away, and a direction of any length.
    ASSERT_TRUE(physics().raycast({0.5f, 0.5f, -5000}, {0, 0, 7}, hit));
    EXPECT_EQ(hit.collider, target);
    EXPECT_NEAR(hit.distance, 5011, 0.05);

    // A length limit short of the target.
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, 10.5f));
    EXPECT_EQ(hit.object, nullptr);
}

TEST_F(RaycastTest, HitsShapesWherePlacedTurnedAndScaled) {
    struct Case {
        const char* name;
        Vec3 origin, dir, point, normal;
    };
    // A capsule lying along x (turned 90 about z), twice as large.
    auto* cap = shape<CapsuleCollider>("Capsule", {30, 0, 0}, [](CapsuleCollider& c) {
        c.radius = 0.5f;
        c.height = 3;
    });
    cap->gameObject().setRotation(Quat::euler(0, 0, 90));
    cap->gameObject().setLocalScale({2, 2, 2});
    world.wake(&cap->gameObject());
    // A box whose collider sits off its object's centre, on a yawed object.
    auto* off = shape<BoxCollider>("Offset", {-30, 0, 0}, [](BoxCollider& c) { c.center = {0, 0, 2}; });
    off->gameObject().setRotation(Quat::euler(0, 90, 0));  // local +z is world +x
    world.wake(&off->gameObject());

    const Case cases[] = {
        // Capsule: 6 long along x, radius 1; the end cap is at x = 33.
        {"Capsule", {30, 10, 0}, {0, -1, 0}, {30, 1, 0}, {0, 1, 0}},
        {"Capsule", {50, 0, 0}, {-1, 0, 0}, {33, 0, 0}, {1, 0, 0}},
        // The offset box's centre is at world (-28, 0, 0).
        {"Offset", {-28, 10, 0}, {0, -1, 0}, {-28, 0.5f, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        ASSERT_TRUE(physics().raycast(c.origin, c.dir, hit));
        EXPECT_EQ(hit.object->name(), c.name);
        EXPECT_NEAR(distance(hit.point, c.point), 0, 2e-3);
        EXPECT_NEAR(dot(hit.normal, c.normal), 1, 1e-3);
        EXPECT_NEAR(hit.distance, distance(c.origin, c.point), 2e-3);
    }
}

TEST_F(RaycastTest, FollowsObjectsAndTheirSwitches) {
    RaycastHit hit;
    GameObject& t = target->gameObject();
    // Moved: the ray sees the new place after a physics step.
    t.setPosition({0, 5, 12});
    world.step();
    ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, target);
    ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Wall");

    // Switched off, hidden, removed: the wall behind answers instead.
    struct Case {
        const char* what;
        std::function<void()> off, on;
    };
    const Case cases[] = {
        {"component off", [&] { target->setEnabled(false); }, [&] { target->setEnabled(true); }},
        {"object hidden", [&] { t.setActive(false); }, [&] { t.setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.off();
        ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
        EXPECT_EQ(hit.object->name(), "Wall");
        c.on();
        ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
        EXPECT_EQ(hit.collider, target);
    }
    // Changed fields take effect with the next step.
    target->size = {4, 4, 4};
    world.step();
    ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 10, 1e-3);
    target->isTrigger = true;
    world.step();
    ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
    target->isTrigger = false;
    world.step();

    // A removed object is no longer hit, although its handle lives until the frame ends.
    world.scene().remove(&t);
    ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
    world.step();
    ASSERT_TRUE(physics().raycast({0, 5, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
}

// Small steps, each well inside the slack the broadphase is given: the ray
// still meets the shape where it stands now, not where it was.
TEST_F(RaycastTest, CreepingShapeIsHitWhereItIsNow) {
    RaycastHit hit;
    GameObject& t = target->gameObject();
    ASSERT_TRUE(physics().raycast({1.8f, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
    for (int i = 1; i <= 9; ++i) {  // 0.9 in all: beyond the slack
        t.setPosition({0.1f * static_cast<float>(i), 0, 12});
        world.step();
    }
    ASSERT_TRUE(physics().raycast({1.8f, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, target) << "the shape's new edge";
    ASSERT_TRUE(physics().raycast({-0.85f, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Wall") << "where its old edge was";
}

TEST_F(RaycastTest, BadRaysMissWithoutHarm) {
    RaycastHit hit;
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 0}, hit));
    EXPECT_FALSE(physics().raycast({NAN, 0, 0}, {0, 0, 1}, hit));
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit, -1));
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, -1}, hit));  // nothing behind
}

// Rays over a crowd that keeps moving, some units leaping to other cells of
// the grid between steps: every ray must hit what Bullet's own ray test hits
// on the same shapes at the same poses, at the same point.
struct RayTarget : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* bp) const override {
        const phys::Proxy& p = *BulletMirror::proxyOf(static_cast<const btCollisionObject*>(bp->m_clientObject));
        return !p.collider->isTrigger && p.collider->raycastTarget && p.object->activeInHierarchy();
    }
};

TEST_F(PhysicsTest, RaysThroughAMovingCrowdHitWhatBulletHits) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> field(-28, 28), turn(0, 360), unit(0, 1);
    GameObject* ground = world.object("Ground", {0, -1, 0});
    auto* g = ground->add<GroundCollider>();
    g->size = {60, 60};
    g->cells = 16;
    g->relief = 1.5f;
    world.wake(ground);
    box("Keep", {10, 4, -6}, {9, 10, 9});  // wider than a cell
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 400; ++i) {
        GameObject* o = world.object("Unit" + std::to_string(i), {field(rng), 0.5f, field(rng)});
        o->setRotation(Quat::euler(0, turn(rng), i % 5 == 0 ? 30.0f : 0.0f));
        Collider* c = nullptr;
        if (i % 3 == 0) c = o->add<BoxCollider>();
        else if (i % 3 == 1) c = o->add<SphereCollider>();
        else c = o->add<CapsuleCollider>();
        c->isTrigger = i % 17 == 0;
        c->raycastTarget = i % 13 != 0;
        world.wake(o);
        crowd.push_back(o);
    }
    PhysicsWorld::Impl& w = physics().impl();
    constexpr float kLength = 90;
    size_t crowdHits = 0, groundHits = 0;
    for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < crowd.size(); ++i) {
            Vec3 p = crowd[i]->position();
            if ((i + round) % 3 == 0) p = {field(rng), unit(rng) * 2, field(rng)};  // leaps
            else p += Vec3{unit(rng) - 0.5f, 0, unit(rng) - 0.5f} * 0.4f;         // shuffles
            crowd[i]->setPosition(p);
        }
        crowd[round]->setActive(false);
        world.step();
        BulletMirror bullet(w);
        for (int r = 0; r < 300; ++r) {
            // From above, as the pointer's rays, and along the field.
            const bool above = r % 3 != 0;
            const Vec3 from = above ? Vec3{field(rng), 30, field(rng) - 20} : Vec3{-40, unit(rng) * 2, field(rng)};
            const Vec3 at{field(rng), 0, field(rng)};
            const Vec3 dir = (above ? at - from : Vec3{1, 0, (unit(rng) - 0.5f) * 0.6f}).normalized();
            RaycastHit hit;
            const bool got = physics().raycast(from, dir, hit, kLength);
            // The ray as raycast() makes it: the direction normalised (again).
            const btVector3 a = phys::toBt(from), b = phys::toBt(from + dir.normalized() * kLength);
            RayTarget want(a, b);
            bullet.world.rayTest(a, b, want);
            ASSERT_EQ(got, want.hasHit()) << "round " << round << ", ray " << r;
            if (!got) continue;
            const phys::Proxy& p = *BulletMirror::proxyOf(want.m_collisionObject);
            ASSERT_EQ(hit.collider, p.collider) << "round " << round << ", ray " << r;
            EXPECT_EQ(hit.point, phys::toVec(want.m_hitPointWorld));
            EXPECT_EQ(hit.normal, phys::toVec(want.m_hitNormalWorld).normalized());
            EXPECT_EQ(hit.distance, want.m_closestHitFraction * kLength);
            crowdHits += p.object != ground;
            groundHits += p.object == ground;
        }
    }
    // Both kinds of answer are common enough to mean something.
    EXPECT_GT(crowdHits, 300u);
    EXPECT_GT(groundHits, 300u);
}

}  // namespace
}  // namespace bf::test
