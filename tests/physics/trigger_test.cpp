#include "tests/physics/physics_fixture.h"

namespace bf::test {
namespace {

class TriggerTest : public PhysicsTest {
protected:
    // A unit-like capsule and a bullet-like trigger moved by hand.
    GameObject* unit(const std::string& name, Vec3 pos) {
        auto* c = shape<CapsuleCollider>(name, pos, [](CapsuleCollider& c) {
            c.radius = 0.5f;
            c.height = 2;
        });
        record(c->gameObject());
        world.wake(&c->gameObject());
        return &c->gameObject();
    }
    GameObject* bullet(Vec3 pos, float radius = 0.1f) {
        auto* s = shape<SphereCollider>("Bullet", pos, [&](SphereCollider& c) {
            c.radius = radius;
            c.isTrigger = true;
        });
        record(s->gameObject());
        world.wake(&s->gameObject());
        return &s->gameObject();
    }
};

TEST_F(TriggerTest, EnterOncePerTouchToBothObjects) {
    unit("Unit", {0, 0, 0});
    GameObject* b = bullet({-3, 0, 0});
    // Through the unit and out in small steps, then back in.
    for (float x = -3; x <= 3; x += 0.25f) {
        b->setPosition({x, 0, 0});
        world.step();
    }
    EXPECT_EQ(count("Bullet>Unit"), 1u);
    EXPECT_EQ(count("Unit>Bullet"), 1u);
    b->setPosition({0.2f, 0, 0});
    world.step(3);
    EXPECT_EQ(count("Bullet>Unit"), 2u);
    EXPECT_EQ(count("Unit>Bullet"), 2u);
    EXPECT_EQ(contacts.size(), 4u);
}

// The trigger stands still by the unit's head: their boxes overlap, but
// the shapes touch only when the unit steps in, or its collider shifts.
TEST_F(TriggerTest, StillTriggerSeesUnitsComeGoAndChange) {
    bullet({0, 1.2f, 0}, 0.2f);
    GameObject* u = unit("Unit", {0.5f, 0.1f, 0});
    world.step(2);
    EXPECT_TRUE(contacts.empty());
    u->setPosition({0, 0.1f, 0});
    world.step(2);
    EXPECT_EQ(count("Bullet>Unit"), 1u);
    u->setPosition({0.5f, 0.1f, 0});
    world.step();
    u->setPosition({0, 0.1f, 0});
    world.step();
    EXPECT_EQ(count("Bullet>Unit"), 2u);
    u->get<CapsuleCollider>()->center = {0.5f, 0, 0};
    world.step();
    u->get<CapsuleCollider>()->center = {};
    world.step();
    EXPECT_EQ(count("Bullet>Unit"), 3u);
    EXPECT_EQ(count("Unit>Bullet"), 3u);
}

TEST_F(TriggerTest, FastTriggerMeetsWhatItPassesBetweenSteps) {
    unit("Unit", {0, 0, 0});
    // 2 units per frame: no frame ends with the bullet inside the unit.
    GameObject* b = bullet({-5, 0, 0});
    for (int i = 1; i <= 5; ++i) {
        b->setPosition({-5.0f + 2.0f * i + 0.05f * (i == 3), 0, 0});
        world.step();
    }
    EXPECT_EQ(count("Bullet>Unit"), 1u);
    EXPECT_EQ(count("Unit>Bullet"), 1u);
}

TEST_F(TriggerTest, TwoTriggersTouchingAreOnePair) {
    GameObject* a = bullet({0, 0, 0}, 0.5f);
    a->setName("A");
    GameObject* b = bullet({0.8f, 0, 0}, 0.5f);
    b->setName("B");
    world.step(2);
    EXPECT_EQ(count("A>B"), 1u);
    EXPECT_EQ(count("B>A"), 1u);
    EXPECT_EQ(contacts.size(), 2u);
}

TEST_F(TriggerTest, RemovedObjectsAreNeverReported) {
    unit("Left", {-0.3f, 0, 0});
    unit("Right", {0.3f, 0, 0});
    GameObject* b = bullet({0, 0, 5}, 0.2f);
    // Like a bullet: it vanishes on the first unit it meets.
    b->get<ContactRecorder>()->react = [&](GameObject& self, GameObject&) { world.scene().remove(&self); };
    b->setPosition({0, 0, 0});
    world.step();
    // It met both units in the same step, but it heard of only one, and
    // once it was removed nobody heard of it any more.
    size_t told = 0, removedAt = contacts.size();
    for (size_t i = 0; i < contacts.size(); ++i)
        if (contacts[i].starts_with("Bullet>")) {
            ++told;
            removedAt = i;
        }
    EXPECT_EQ(told, 1u);
    for (size_t i = removedAt + 1; i < contacts.size(); ++i) EXPECT_EQ(contacts[i].find("Bullet"), std::string::npos);
    EXPECT_EQ(world.scene().find("Bullet"), nullptr);
    size_t before = contacts.size();
    world.step(2);
    EXPECT_EQ(contacts.size(), before);

    // An object removed before the step is never met at all.
    GameObject* c = bullet({0, 0, 5}, 0.2f);
    c->setPosition({0, 0, 0});
    world.scene().remove(c);
    world.step(2);
    EXPECT_EQ(contacts.size(), before);
}

TEST_F(TriggerTest, HandlerMayRemoveTheOtherObject) {
    GameObject* u = unit("Unit", {0, 0, 0});
    GameObject* b = bullet({0, 0, 5}, 0.2f);
    // Whichever hears first removes the other, which then hears nothing.
    auto removeOther = [&](GameObject&, GameObject& other) { world.scene().remove(&other); };
    u->get<ContactRecorder>()->react = removeOther;
    b->get<ContactRecorder>()->react = removeOther;
    b->setPosition({0, 0, 0});
    ObjectRef ur(u), br(b);
    world.step();
    EXPECT_EQ(contacts.size(), 1u);
    EXPECT_NE(ur.live(), br.live());
    world.step(2);
    EXPECT_EQ(contacts.size(), 1u);
}

TEST_F(TriggerTest, SwitchedOffColliderLeavesAndComesBackFresh) {
    GameObject* u = unit("Unit", {0, 0, 0});
    bullet({0, 0, 0}, 0.2f);
    world.step();
    ASSERT_EQ(count("Bullet>Unit"), 1u);
    u->get<CapsuleCollider>()->setEnabled(false);
    world.step(2);
    EXPECT_EQ(count("Bullet>Unit"), 1u);
    u->get<CapsuleCollider>()->setEnabled(true);
    world.step();
    EXPECT_EQ(count("Bullet>Unit"), 2u);
    u->setActive(false);
    world.step();
    u->setActive(true);
    world.step();
    EXPECT_EQ(count("Bullet>Unit"), 3u);
}

// An arrow: a dynamic body with a trigger, launched by force; on meeting a
// unit it stops, turns kinematic and becomes the unit's child.
TEST_F(TriggerTest, ArrowSticksInUnitAndMovesWithIt) {
    GameObject* u = unit("Unit", {0, 1, 10});
    auto* s = shape<SphereCollider>("Arrow", {0, 1, 0}, [](SphereCollider& c) {
        c.radius = 0.1f;
        c.isTrigger = true;
    });
    GameObject* arrow = &s->gameObject();
    auto* body = arrow->add<RigidBody>();
    body->useGravity = false;
    record(*arrow)->react = [&](GameObject& self, GameObject& other) {
        auto* rb = self.get<RigidBody>();
        rb->setVelocity({});
        rb->setKinematic(true);
        self.setParent(&other);
    };
    world.wake(arrow);
    body->addForce({0, 0, 1000});  // 20 m/s after one step for 1 kg
    world.step(40);
    ASSERT_EQ(count("Arrow>Unit"), 1u);
    ASSERT_EQ(arrow->parent(), u);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->velocity(), Vec3{});
    Vec3 offset = arrow->position() - u->position();
    EXPECT_LT(offset.length(), 0.7f);

    u->setPosition({5, 1, 20});
    u->setRotation(Quat::euler(0, 90, 0));
    world.step(5);
    Vec3 expected = u->position() + Quat::euler(0, 90, 0) * offset;
    EXPECT_NEAR(distance(arrow->position(), expected), 0, 1e-4);
    // Still touching its unit: no new contact.
    EXPECT_EQ(count("Arrow>Unit"), 1u);
    world.scene().remove(u);
    world.step();
    EXPECT_EQ(world.scene().find("Arrow"), nullptr);
}

}  // namespace
}  // namespace bf::test
