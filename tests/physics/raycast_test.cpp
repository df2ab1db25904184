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

}  // namespace
}  // namespace bf::test
