/*
 * Drives rigid bodies through a test world in fixed steps and compares where they end up, and how
 * fast they go, with values worked out by hand. The fixture makes the bodies and the flat ground;
 * each test then sets velocity, force or kinematic state on a body that is already awake, steps
 * the world and reads the result back. Several expected positions are plain numbers that hold only
 * for a fixed step of 0.02 s.
 */
#include "platform/engine/engine.h"
#include "tests/physics/physics_fixture.h"

namespace bf::test {
namespace {

class RigidBodyTest : public PhysicsTest {
protected:
    RigidBody* body(const std::string& name, Vec3 pos, float mass = 1, float radius = 0) {
        GameObject* o = world.object(name, pos);
        // With radius 0 the object gets no collider, so nothing can stop it and only forces and
        // gravity shape its path.
        if (radius > 0) o->add<SphereCollider>()->radius = radius;
        RigidBody* b = o->add<RigidBody>();
        b->mass = mass;
        world.wake(o);
        return b;
    }
    GameObject* flatGround() {
        auto* g = shape<GroundCollider>("Ground", {}, [](GroundCollider& c) {
            c.size = {60, 60};
            c.cells = 12;
        });
        world.wake(&g->gameObject());
        return &g->gameObject();
    }
    float dt() { return world.engine().time().fixedDeltaTime; }
};

// Each way of pushing gives the same launch speed (0, 3, 5) to a 2 kg body;
// after that it flies the free-fall arc.
TEST_F(RigidBodyTest, LaunchThenBallisticArc) {
    struct Case {
        const char* name;
        ForceMode mode;
        Vec3 push;
        bool atOnce;  // the velocity changes before the next step
        bool gravity;
    };
    const float step = dt();
    const Vec3 v0{0, 3, 5};
    // A force acts for one step, so it must be 2 kg * v0 / step to give v0. An impulse needs only
    // 2 kg * v0 = (0, 6, 10), and a velocity change leaves the mass out.
    const Case cases[] = {
        {"force", ForceMode::Force, v0 * (2 / step), false, true},
        {"impulse", ForceMode::Impulse, v0 * 2, true, true},
        {"velocity change", ForceMode::VelocityChange, v0, true, true},
        {"force, no gravity", ForceMode::Force, v0 * (2 / step), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody* b = body(c.name, {0, 10, 0}, 2);
        b->useGravity = c.gravity;
        b->addForce(c.push, c.mode);
        EXPECT_NEAR(distance(b->velocity(), c.atOnce ? v0 : Vec3{}), 0, 1e-4);
        const int frames = 50;
        world.step(frames);
        const float t = frames * step;
        const Vec3 g = c.gravity ? physics().gravity() : Vec3{};
        const Vec3 expected = Vec3{0, 10, 0} + v0 * t + g * (0.5f * t * t);
        // Stepwise integration runs ahead of the closed form by g dt t / 2.
        const float tolerance = 0.5f * g.length() * step * t + 1e-3f;
        EXPECT_NEAR(distance(b->gameObject().position(), expected), 0, tolerance);
        EXPECT_NEAR(distance(b->velocity(), v0 + g * t), 0, 1e-3);
        world.scene().remove(&b->gameObject());
        world.step();
    }
}

TEST_F(RigidBodyTest, ForceIsSpentByOneStep) {
    RigidBody* b = body("Arrow", {0, 0, 0}, 0.5f);
    b->useGravity = false;
    b->addForce({0, 0, 100});
    b->addForce({0, 0, 100});  // forces added before a step add up
    world.step(3);
    // Both forces act in the first step only: at 0.02 s that gives 200 * 0.02 / 0.5 = 8. A force
    // kept for all three steps would give 24.
    EXPECT_NEAR(b->velocity().z, 200 * dt() / 0.5f, 1e-4);
}

TEST_F(RigidBodyTest, BodyOfAChildWritesBackInItsParentsSpace) {
    GameObject* parent = world.object("Parent", {10, 0, 0});
    parent->setRotation(Quat::euler(0, 90, 0));
    RigidBody* b = body("Child", {10, 5, 0});
    b->gameObject().setParent(parent);
    b->useGravity = false;
    b->setVelocity({0, 0, 2});  // world +z
    world.step(25);
    // 25 steps of 0.02 s at speed 2 make 1 unit along world z.
    EXPECT_NEAR(distance(b->gameObject().position(), {10, 5, 1}), 0, 1e-3);
    // In the parent's axes (turned 90 about y) world +z is local -x.
    EXPECT_NEAR(distance(b->gameObject().localPosition(), {-1, 5, 0}), 0, 1e-3);
}

TEST_F(RigidBodyTest, LandsOnSolidGroundAndStays) {
    flatGround();
    struct Case {
        const char* name;
        Vec3 velocity;
    };
    // At 300 units/s a 0.02 s step covers 6 units, twice the height of the drop, so a check at the
    // end points alone would miss the ground.
    const Case cases[] = {{"dropped", {0, 0, 0}}, {"shot down fast", {0, -300, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody* b = body(c.name, {0, 3, 0}, 1, 0.25f);
        b->setVelocity(c.velocity);
        world.step(150);
        EXPECT_NEAR(b->gameObject().position().y, 0.25f, 0.05f);
        EXPECT_LT(b->velocity().length(), 0.1f);
        // The next body starts at the same spot and would otherwise land on this one instead of
        // the ground.
        world.scene().remove(&b->gameObject());
        world.step();
    }
}

TEST_F(RigidBodyTest, KinematicBodyIsNotMovedButPushes) {
    flatGround();
    RigidBody* k = body("Pusher", {0, 0.5f, 0}, 1, 0.5f);
    k->setKinematic(true);
    // The centres are 1.2 apart and the radii add up to 1, so a gap of 0.2 keeps the two apart at
    // first.
    RigidBody* ball = body("Ball", {1.2f, 0.5f, 0}, 1, 0.5f);
    world.step(10);
    EXPECT_NEAR(distance(k->gameObject().position(), {0, 0.5f, 0}), 0, 1e-5);
    for (int i = 0; i < 30; ++i) {
        k->gameObject().setPosition({0.05f * i, 0.5f, 0});
        world.step();
    }
    EXPECT_NEAR(k->gameObject().position().x, 1.45f, 1e-5);
    // The pusher ends at 1.45, so a ball just touching it sits at 2.45; the limit of 2.3 leaves
    // room for some overlap.
    EXPECT_GT(ball->gameObject().position().x, 2.3f);

    // Back to dynamic: it falls again, from rest.
    k->gameObject().setPosition({-5, 4, 0});
    k->setKinematic(false);
    world.step(100);
    EXPECT_NEAR(k->gameObject().position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace bf::test
