// The trigger pass runs its tests on worker threads over our own grid of
// colliders: it must find exactly what Bullet's own queries find, and the
// same contacts whatever the number of threads.
#include <algorithm>
#include <random>

#include "platform/physics/physics_internal.h"
#include "tests/physics/bullet_mirror.h"
#include "tests/physics/physics_fixture.h"

namespace bf::test {
namespace {

// A crowd of unit capsules on a rolling ground, with box and sphere
// triggers scattered through it and just above it.
std::vector<GameObject*> fillCrowd(World& world, std::mt19937& rng, std::vector<GameObject*>& triggers,
                                   std::vector<std::string>& log) {
    std::vector<GameObject*> units;
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), height(-0.2f, 2.4f), spread(-9.0f, 9.0f);
    GameObject* ground = world.object("Ground", {0, -1, 0});
    auto* g = ground->add<GroundCollider>();
    g->size = {40, 40};
    g->cells = 16;
    g->relief = 1.0f;
    world.wake(ground);
    for (int x = -8; x <= 8; x += 2)
        for (int z = -8; z <= 8; z += 2) {
            GameObject* u = world.object("Unit", {x + jitter(rng), 0, z + jitter(rng)});
            auto* c = u->add<CapsuleCollider>();
            c->radius = 0.5f;
            c->height = 2;
            c->center = {0, 1, 0};
            u->add<ContactRecorder>()->log = &log;
            world.wake(u);
            units.push_back(u);
        }
    for (int i = 0; i < 120; ++i) {
        GameObject* b = world.object(i % 2 ? "Arrow" : "Bullet", {spread(rng), height(rng), spread(rng)});
        if (i % 2) {
            auto* box = b->add<BoxCollider>();
            box->size = {0.12f, 0.12f, 0.8f};
            box->isTrigger = true;
            b->setRotation(Quat::euler(jitter(rng) * 90, jitter(rng) * 300, 0));
        } else {
            auto* s = b->add<SphereCollider>();
            s->radius = 0.12f;
            s->isTrigger = true;
        }
        b->add<ContactRecorder>()->log = &log;
        world.wake(b);
        triggers.push_back(b);
    }
    return units;
}

// Bullet's own serial queries, as the pass made them before it had threads.
struct BulletTouches : btCollisionWorld::ContactResultCallback {
    explicit BulletTouches(const phys::Proxy& s) : self(s) {}
    bool needsCollision(btBroadphaseProxy* bp) const override {
        auto* co = static_cast<const btCollisionObject*>(bp->m_clientObject);
        auto* p = co->getUserIndex() == phys::kProxyTag ? static_cast<const phys::Proxy*>(co->getUserPointer()) : nullptr;
        return p && p != &self && p->object != self.object;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 1e-3f) return 0;
        const btCollisionObject* o = w0->getCollisionObject() == &self.co ? w1->getCollisionObject() : w0->getCollisionObject();
        hits.push_back(static_cast<const phys::Proxy*>(o->getUserPointer()));
        return 0;
    }
    const phys::Proxy& self;
    std::vector<const phys::Proxy*> hits;
};

struct BulletSweep : btCollisionWorld::ConvexResultCallback {
    explicit BulletSweep(BulletTouches& t) : touches(t) {}
    bool needsCollision(btBroadphaseProxy* bp) const override { return touches.needsCollision(bp); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        touches.hits.push_back(static_cast<const phys::Proxy*>(r.m_hitCollisionObject->getUserPointer()));
        return m_closestHitFraction;
    }
    BulletTouches& touches;
};

std::vector<const phys::Proxy*> sorted(std::vector<const phys::Proxy*> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

TEST_F(PhysicsTest, TriggerTestsFindWhatBulletsQueriesFind) {
    std::mt19937 rng(7);
    std::vector<GameObject*> triggers;
    const std::vector<GameObject*> units = fillCrowd(world, rng, triggers, contacts);
    world.step();
    PhysicsWorld::Impl& w = physics().impl();
    std::uniform_real_distribution<float> hop(-1.5f, 1.5f), leap(-9.0f, 9.0f);
    size_t touching = 0, swept = 0;
    for (int round = 0; round < 6; ++round) {
        // Some triggers jump (and sweep), some stay put; some units leap to
        // another cell of the grid, among the triggers.
        for (size_t i = 0; i < triggers.size(); ++i)
            if ((i + round) % 3) triggers[i]->setPosition(triggers[i]->position() + Vec3{hop(rng), hop(rng) * 0.3f, hop(rng)});
        for (size_t i = round % 4; i < units.size(); i += 4) units[i]->setPosition({leap(rng), 0, leap(rng)});
        w.syncProxies();
        BulletMirror bullet(w);
        for (GameObject* t : triggers) {
            auto* p = static_cast<phys::Proxy*>(t->get<Collider>()->physicsHandle);
            ASSERT_NE(p, nullptr);
            BulletTouches expected(*p);
            bullet.world.contactTest(&p->co, expected);
            const btTransform& now = p->co.getWorldTransform();
            const bool sweeps = now.getOrigin().distance(p->swept.getOrigin()) > p->build.minHalfExtent * 0.5f;
            if (sweeps) {
                BulletSweep sweep(expected);
                bullet.world.convexSweepTest(static_cast<btConvexShape*>(p->build.shape.get()), p->swept, now, sweep);
            }
            std::vector<phys::Proxy*> got;
            w.touchesOf(*p, got);
            const auto want = sorted(expected.hits);
            EXPECT_EQ(sorted({got.begin(), got.end()}), want) << t->name() << " in round " << round;
            touching += !want.empty();
            swept += sweeps;
        }
    }
    // The crowd is dense enough that the cases compared are not all empty.
    EXPECT_GT(touching, 60u);
    EXPECT_GT(swept, 300u);
}

// The same bullets flying through the same crowd, on one and on four threads.
std::vector<std::string> flyThrough(int threads) {
    EngineConfig config;
    config.threads = threads;
    World world(config);
    std::mt19937 rng(11);
    std::vector<GameObject*> triggers;
    std::vector<std::string> contacts;
    fillCrowd(world, rng, triggers, contacts);
    for (int step = 0; step < 30; ++step) {
        for (size_t i = 0; i < triggers.size(); ++i)
            triggers[i]->setPosition(triggers[i]->position() + Vec3{0.4f * (i % 3 == 0 ? -1.0f : 1.0f), 0, 0.45f});
        world.step();
    }
    return contacts;
}

TEST(TriggerThreads, SameContactsInTheSameOrderOnAnyNumberOfThreads) {
    const std::vector<std::string> one = flyThrough(1);
    EXPECT_GT(one.size(), 100u);
    EXPECT_EQ(flyThrough(4), one);
}

// A crowd too big for one piece of the pose pass, shuffling: most units stay
// in their cell of the grid, some leave it. Rays must find every unit where
// it now stands, and the grid must hold the same boxes in the same cells on
// one and on four threads.
std::vector<float> shuffleCrowd(int threads) {
    EngineConfig config;
    config.threads = threads;
    World world(config);
    std::vector<GameObject*> units;
    for (int x = 0; x < 30; ++x)
        for (int z = 0; z < 25; ++z) {
            GameObject* u = world.object("Unit", {x * 3.0f, 0, z * 3.0f});
            auto* c = u->add<CapsuleCollider>();
            c->radius = 0.5f;
            c->height = 2;
            c->center = {0, 1, 0};
            world.wake(u);
            units.push_back(u);
        }
    for (int step = 0; step < 12; ++step) {
        for (size_t i = 0; i < units.size(); ++i)
            units[i]->setPosition(units[i]->position() +
                                  Vec3{0.05f * static_cast<float>(i % 7), 0, (i + step) % 3 ? 0.0f : 0.3f});
        world.step();
        for (GameObject* u : units) {
            RaycastHit hit;
            const bool found = world.scene().physics().raycast(u->position() + Vec3{0, 5, 0}, {0, -1, 0}, hit);
            if (!found || hit.object != u) {
                ADD_FAILURE() << "no ray finds the unit at " << u->position().x << ", " << u->position().z;
                return {};
            }
        }
    }
    std::vector<float> boxes;
    for (GameObject* u : units) {
        const auto& p = *static_cast<phys::Proxy*>(u->get<Collider>()->physicsHandle);
        for (int k = 0; k < 3; ++k) boxes.insert(boxes.end(), {p.boxMin[k], p.boxMax[k]});
        boxes.push_back(static_cast<float>(p.filed));
    }
    return boxes;
}

TEST(TriggerThreads, MovedCollidersArePlacedAlikeOnAnyNumberOfThreads) {
    const std::vector<float> one = shuffleCrowd(1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(shuffleCrowd(4), one);
}

}  // namespace
}  // namespace bf::test
