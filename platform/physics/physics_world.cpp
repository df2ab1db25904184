#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/job_pool.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/rigid_body.h"

namespace bf {

using phys::Body;
using phys::Contact;
using phys::PendingContact;
using phys::Proxy;
using phys::toBt;
using phys::toQuat;
using phys::toVec;

namespace {

// Closer than this counts as touching (Bullet reports near misses too).
constexpr float kTouchDistance = 1e-3f;
// Triggers per piece of the contact pass.
constexpr size_t kTriggerGrain = 32;
// Moved colliders per piece of the pose pass, colliders per piece of the
// pass that reads their objects.
constexpr size_t kPoseGrain = 256;
constexpr size_t kReadGrain = 512;
// The stand-in shape of a body whose object has no collider.
constexpr float kBareBodyRadius = 0.1f;
constexpr float kMinDimension = 1e-3f;
// How far beyond the ground's bounds an endless ray still looks (castles,
// trees and units stand on the field, cameras above it).
constexpr float kFieldMargin = 200.0f;

Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float safeMass(const RigidBody& b) {
    if (b.mass > 0 && std::isfinite(b.mass)) return b.mass;
    log::once("body-mass:" + b.gameObject().name(), "RigidBody on '{}': mass {} is not positive; using 1",
              b.gameObject().name(), b.mass);
    return 1.0f;
}

Proxy* proxyOf(const btCollisionObject* co) {
    return co && co->getUserIndex() == phys::kProxyTag ? static_cast<Proxy*>(co->getUserPointer()) : nullptr;
}

bool reportable(const GameObject* o) { return o && !o->removing() && o->activeInHierarchy(); }

// Hidden objects act as absent even before their colliders leave the world.
bool present(const Proxy& p) { return !p.object->removing() && p.object->activeInHierarchy(); }

// Colliders that take part in ray casts.
bool rayTarget(const Proxy& p) { return !p.collider->isTrigger && p.collider->raycastTarget && present(p); }

// Whether the ray from -> to, up to `upTo` of its length, meets p's box
// grown by kCastSlack.
bool segmentMeetsBox(const btVector3& from, const btVector3& to, btScalar upTo, const Proxy& p) {
    btScalar enter = 0, leave = upTo;
    for (int k = 0; k < 3; ++k) {
        const btScalar d = to[k] - from[k], lo = p.boxMin[k] - phys::kCastSlack, hi = p.boxMax[k] + phys::kCastSlack;
        if (d == 0) {
            if (!(lo <= from[k] && from[k] <= hi)) return false;
            continue;
        }
        btScalar t1 = (lo - from[k]) / d, t2 = (hi - from[k]) / d;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (!(enter <= leave)) return false;
    }
    return true;
}

// Other objects' colliders a trigger may touch.
bool touchable(const Proxy& self, const Proxy& p) { return &p != &self && p.object != self.object && present(p); }

// Where a trigger is tested on a worker thread: Bullet's dispatcher and its
// pools are not safe to share, so each thread has its own. Small pools: a
// test frees what it takes.
struct Narrowphase {
    static btDefaultCollisionConstructionInfo pools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
        return info;
    }
    btDefaultCollisionConfiguration config{pools()};
    btCollisionDispatcher dispatcher{&config};
};

Narrowphase& narrowphase() {
    thread_local Narrowphase n;
    return n;
}

// Contact points of a trigger against one other collider; near misses up to
// kTouchDistance count as touching.
struct TouchResult : btManifoldResult {
    TouchResult(const btCollisionObjectWrapper* self, const btCollisionObjectWrapper* other)
        : btManifoldResult(self, other) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        touched = touched || depth <= kTouchDistance;
    }
    bool touched = false;
};

// What Bullet's contactTest does for one pair, with this thread's dispatcher.
// A pair where neither moved nor changed since the last test gives the
// answer it gave then (an arrow stuck in a unit that stands striking).
struct TouchTest {
    TouchTest(Proxy& s, const btDispatcherInfo& i, Narrowphase& n, std::vector<Proxy*>& o)
        : self(s), info(i), np(n), out(o), still(s.version == s.testedVersion) {
        std::swap(self.tested, self.testedBefore);
        self.tested.clear();
    }
    ~TouchTest() { self.testedVersion = self.version; }
    void test(Proxy& q) {
        if (!touchable(self, q)) return;
        bool touched = false;
        if (!still || !remembered(q, touched)) touched = touches(q);
        self.tested.push_back({q.id, q.version, touched});
        if (touched) out.push_back(&q);
    }
    bool remembered(const Proxy& q, bool& touched) const {
        for (const Proxy::Tested& t : self.testedBefore)
            if (t.id == q.id) {
                touched = t.touched;
                return t.version == q.version;
            }
        return false;
    }
    bool touches(const Proxy& q) const {
        const btCollisionObject* other = &q.co;
        btCollisionObjectWrapper w0(nullptr, self.co.getCollisionShape(), &self.co, self.co.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, other->getCollisionShape(), other, other->getWorldTransform(), -1, -1);
        btCollisionAlgorithm* algorithm = np.dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        if (!algorithm) return false;
        TouchResult result(&w0, &w1);
        algorithm->processCollision(&w0, &w1, info, &result);
        algorithm->~btCollisionAlgorithm();
        np.dispatcher.freeCollisionAlgorithm(algorithm);
        return result.touched;
    }
    Proxy& self;
    const btDispatcherInfo& info;
    Narrowphase& np;
    std::vector<Proxy*>& out;
    const bool still;
};

// Everything a fast trigger passed through since its last test, so that a
// bullet covering two units in a frame still meets a unit in between.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    explicit SweepCollector(std::vector<Proxy*>& o) : out(o) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        if (Proxy* p = proxyOf(r.m_hitCollisionObject)) out.push_back(p);
        return m_closestHitFraction;  // keep every hit, not just the nearest
    }
    std::vector<Proxy*>& out;
};

// The box a convex shape sweeps through from one pose to the next (what
// Bullet's convexSweepTest walks its trees with).
void sweptBox(const btConvexShape& shape, const btTransform& from, const btTransform& to, btVector3& lo,
              btVector3& hi) {
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
    btTransform turn;
    turn.setIdentity();
    turn.setRotation(from.getRotation());
    shape.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, lo, hi);
    btVector3 a = from.getOrigin(), b = to.getOrigin();
    btVector3 start = a, end = b;
    start.setMin(b);
    end.setMax(a);
    lo += start;
    hi += end;
}

}  // namespace

// Shapes ----------------------------------------------------------------------

phys::ShapeBuild phys::buildShape(const Collider& c, Vec3 lossyScale) {
    ShapeBuild b;
    const Vec3 s = absVec(lossyScale);
    b.offset = scale(lossyScale, c.center);
    auto positive = [&](float v, const char* what) {
        if (v >= kMinDimension && std::isfinite(v)) return v;
        log::once(std::string("collider-size:") + what + c.gameObject().name(), "{} on '{}': {} {} is too small",
                  c.typeName(), c.gameObject().name(), what, v);
        return kMinDimension;
    };
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        Vec3 he = scale(absVec(box->size) * 0.5f, s);
        he = {positive(he.x, "size"), positive(he.y, "size"), positive(he.z, "size")};
        auto shape = std::make_unique<btBoxShape>(toBt(he));
        b.minHalfExtent = std::min({he.x, he.y, he.z});
        // The default margin would eat small boxes from the inside.
        shape->setMargin(std::min(0.04f, b.minHalfExtent * 0.2f));
        b.shape = std::move(shape);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        float r = positive(sphere->radius * std::max({s.x, s.y, s.z}), "radius");
        b.shape = std::make_unique<btSphereShape>(r);
        b.minHalfExtent = r;
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        float r = positive(cap->radius * std::max(s.x, s.z), "radius");
        float h = cap->height * s.y;
        b.shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
        b.minHalfExtent = r;
    } else if (auto* ground = dynamic_cast<const GroundCollider*>(&c)) {
        b.heights = ground->heights();
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(b.heights.size()))));
        const int cells = n - 1;
        auto [lo, hi] = std::minmax_element(b.heights.begin(), b.heights.end());
        float minH = *lo, maxH = *hi;
        auto shape = std::make_unique<btHeightfieldTerrainShape>(n, n, b.heights.data(), minH, maxH, 1, false);
        float sx = positive(ground->size.x, "size") / cells, sz = positive(ground->size.y, "size") / cells;
        shape->setLocalScaling({sx * s.x, std::max(s.y, kMinDimension), sz * s.z});
        // Height ranges per block of cells: a ray skips the blocks it passes over.
        shape->buildAccelerator(8);
        // Bullet centres a heightfield on the middle of its height range.
        b.offset += Vec3{0, (minH + maxH) * 0.5f * lossyScale.y, 0};
        b.shape = std::move(shape);
    } else {
        log::once(std::string("collider-kind:") + c.typeName(), "{}: unknown collider kind; using a small sphere",
                  c.typeName());
        b.shape = std::make_unique<btSphereShape>(kBareBodyRadius);
        b.minHalfExtent = kBareBodyRadius;
    }
    return b;
}

// World -------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    // Proxies that never move keep their bounds; moved ones are updated by hand.
    world.setForceUpdateAllAabbs(false);
    world.setGravity({0, 0, 0});  // each body carries its own gravity
}

PhysicsWorld::Impl::~Impl() {
    // Objects kept across a scene load outlive this world: they must not
    // point into it.
    for (auto& p : proxies) {
        if (p->inBullet) world.removeCollisionObject(&p->co);
        p->collider->physicsHandle = nullptr;
        p->collider->world = nullptr;
    }
    for (auto& b : bodies) {
        if (b->rb && b->inWorld) leaveWorld(b->rb.get());
        b->body->physicsHandle = nullptr;
        b->body->world = nullptr;
    }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setJobs(JobPool* jobs) { impl_->jobs = jobs; }

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->gravity = g;
}

// A proxy's box in Bullet's broadphase is its shape's box grown by this
// much, and handed over again only once the shape leaves it: a unit
// shuffling about touches the broadphase every few seconds, not every step.
static constexpr btScalar kProxySlack = 0.5f;

void PhysicsWorld::Impl::placeProxy(Proxy& p, Vec3 pos, Quat rot) {
    poseProxy(p, pos, rot);
    grid.file(p);
    tellBroadphase(p);
}

void PhysicsWorld::Impl::poseProxy(Proxy& p, Vec3 pos, Quat rot) const {
    ++p.version;
    p.pos = pos;
    p.rot = rot;
    p.tell = Proxy::Tell::Nothing;
    p.co.setWorldTransform(btTransform(toBt(rot), toBt(pos + rot * p.build.offset)));
    btVector3 lo, hi;
    p.co.getCollisionShape()->getAabb(p.co.getWorldTransform(), lo, hi);
    // What Bullet itself adds for its contact thresholds.
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    p.boxMin = lo;
    p.boxMax = hi;
    p.list = phys::ProxyGrid::listFor(lo, hi);
    if (!p.inBullet) {
        p.held = false;
        return;
    }
    if (p.held && p.heldMin.x() <= lo.x() && p.heldMin.y() <= lo.y() && p.heldMin.z() <= lo.z() &&
        hi.x() <= p.heldMax.x() && hi.y() <= p.heldMax.y() && hi.z() <= p.heldMax.z())
        return;
    if (!((hi - lo).length2() < btScalar(1e12))) {
        p.held = false;
        p.tell = Proxy::Tell::Runaway;
        return;
    }
    const btVector3 slack(kProxySlack, kProxySlack, kProxySlack);
    p.heldMin = lo - slack;
    p.heldMax = hi + slack;
    p.held = true;
    p.tell = Proxy::Tell::NewBox;
}

void PhysicsWorld::Impl::tellBroadphase(Proxy& p) {
    switch (p.tell) {
        case Proxy::Tell::Nothing: break;
        case Proxy::Tell::Runaway: world.updateSingleAabb(&p.co); break;  // Bullet reports and handles it
        case Proxy::Tell::NewBox:
            world.getBroadphase()->setAabb(p.co.getBroadphaseHandle(), p.heldMin, p.heldMax, world.getDispatcher());
            break;
    }
    p.tell = Proxy::Tell::Nothing;
}

static bool hasBody(const GameObject& o, const PhysicsWorld* w) {
    auto* b = o.get<RigidBody>();
    return b && b->physicsHandle && b->world == w;
}

void PhysicsWorld::Impl::dropTrigger(Proxy& p) {
    if (p.triggerSlot == Proxy::kNoSlot) return;
    allTriggers[p.triggerSlot] = allTriggers.back();
    allTriggers[p.triggerSlot]->triggerSlot = p.triggerSlot;
    allTriggers.pop_back();
    p.triggerSlot = Proxy::kNoSlot;
}

void PhysicsWorld::Impl::enterBullet(Proxy& p) {
    world.addCollisionObject(&p.co, phys::kSolidGroup, phys::kBodyGroup);
    p.inBullet = true;
    p.held = false;  // Bullet took the shape's own box
}

void PhysicsWorld::Impl::leaveBullet(Proxy& p) {
    world.removeCollisionObject(&p.co);
    p.inBullet = false;
    p.held = false;
}

void PhysicsWorld::Impl::syncSolids() {
    const bool want = colliding > 0;
    if (want == solidsInBullet) return;
    solidsInBullet = want;
    for (auto& p : proxies) {
        if (want && p->solid && !p->inBullet) enterBullet(*p);
        else if (!want && p->inBullet) leaveBullet(*p);
    }
}

void PhysicsWorld::Impl::rebuildProxy(Proxy& p) {
    if (p.inBullet) leaveBullet(p);
    p.scale = p.object->lossyScale();
    p.build = phys::buildShape(*p.collider, p.scale);
    p.builtHalfExtents = p.collider->halfExtents();
    p.builtCenter = p.collider->center;
    p.builtTrigger = p.collider->isTrigger;
    if (p.builtTrigger && p.triggerSlot == Proxy::kNoSlot) {
        p.triggerSlot = allTriggers.size();
        allTriggers.push_back(&p);
    } else if (!p.builtTrigger) {
        dropTrigger(p);
    }
    p.co.setCollisionShape(p.build.shape.get());
    p.solid = !p.collider->isTrigger && !hasBody(*p.object, owner);
    int flags = dynamic_cast<GroundCollider*>(p.collider) ? btCollisionObject::CF_STATIC_OBJECT
                                                          : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!p.solid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    p.co.setCollisionFlags(flags);
    p.co.setUserIndex(phys::kProxyTag);
    p.co.setUserPointer(&p);
    // Not simulated: Bullet leaves its bounds alone, placeProxy updates them.
    p.co.forceActivationState(ISLAND_SLEEPING);
    placeProxy(p, p.object->position(), p.object->rotation());
    if (p.solid && solidsInBullet) enterBullet(p);
}

void PhysicsWorld::Impl::addBodyToWorld(Body& b) {
    b.collides = !b.kinematic && b.responds;
    colliding += b.collides;
    // A kinematic body that passes through everything (an arrow stuck in a
    // unit) meets nothing in Bullet's world: it stays out of its step.
    b.inWorld = b.responds || !b.kinematic;
    if (!b.inWorld) return;
    int mask = 0;
    if (b.responds) mask = b.kinematic ? phys::kBodyGroup : (phys::kBodyGroup | phys::kSolidGroup);
    enterWorld(b.rb.get(), phys::kBodyGroup, mask);
}

void PhysicsWorld::Impl::enterWorld(btRigidBody* rb, int group, int mask) {
    world.addRigidBody(rb, group, mask);
    const auto& moving = world.getNonStaticRigidBodies();
    rb->setUserIndex3(moving.size() > 0 && moving[moving.size() - 1] == rb ? moving.size() - 1 : -1);
}

void PhysicsWorld::Impl::leaveWorld(btRigidBody* rb) {
    auto& moving = world.getNonStaticRigidBodies();
    const int i = rb->getUserIndex3();
    if (i < 0 || i >= moving.size() || moving[i] != rb) {
        world.removeRigidBody(rb);  // not where it was put (or never listed): Bullet searches
        return;
    }
    moving.removeAtIndex(i);  // the last one takes its place
    if (i < moving.size()) moving[i]->setUserIndex3(i);
    world.btCollisionWorld::removeCollisionObject(rb);
}

void PhysicsWorld::Impl::rebuildBody(Body& b) {
    b.stale = false;
    RigidBody& rbc = *b.body;
    GameObject& o = *b.object;
    const bool kinematic = rbc.isKinematic;
    Vec3 linear = rbc.velocity_;
    btVector3 angular(0, 0, 0);
    if (b.rb) {
        if (!b.kinematic) {
            linear = toVec(b.rb->getLinearVelocity());
            angular = b.rb->getAngularVelocity();
            // Stopped on the way into kinematic: it reports what is set on it.
            if (kinematic) linear = {};
        }
        if (b.inWorld) leaveWorld(b.rb.get());
        colliding -= b.collides;
        b.collides = false;
        b.rb.reset();
    }
    // The object's pose is the body's (pullBodies wrote it there) unless
    // game code moved the object since, and then that move wins.
    const btTransform pose(toBt(o.rotation()), toBt(o.position()));

    // The shape: the first solid collider of the object, else its first
    // trigger (a body that only ever passes through), else a small sphere.
    const Collider* source = nullptr;
    for (const auto& beh : o.behaviours()) {
        auto* c = dynamic_cast<const Collider*>(beh.get());
        if (!c || !c->physicsHandle || c->world != owner) continue;
        if (!c->isTrigger) {
            source = c;
            break;
        }
        if (!source) source = c;
    }
    b.scale = o.lossyScale();
    b.responds = !source || !source->isTrigger;
    if (source) b.build = phys::buildShape(*source, b.scale);
    if (!source || !b.build.shape->isConvex()) {
        if (source)
            log::once("body-shape:" + o.name(), "RigidBody on '{}': a {} cannot move; using a small sphere", o.name(),
                      source->typeName());
        b.build = {};
        b.build.shape = std::make_unique<btSphereShape>(kBareBodyRadius);
        b.build.minHalfExtent = kBareBodyRadius;
    }
    // Bullet sweeps only convex bodies against tunnelling, so a centred
    // shape is used as it is; an off-centre one goes into a compound.
    btCollisionShape* shape = b.build.shape.get();
    b.compound.reset();
    if (b.build.offset.sqrLength() > 1e-12f) {
        btTransform local;
        local.setIdentity();
        local.setOrigin(toBt(b.build.offset));
        b.compound = std::make_unique<btCompoundShape>(false, 1);
        b.compound->addChildShape(local, shape);
        shape = b.compound.get();
    }

    const float mass = kinematic ? 0.0f : safeMass(rbc);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    b.rb = std::make_unique<btRigidBody>(info);
    int flags = b.rb->getCollisionFlags();
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!b.responds) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.rb->setCollisionFlags(flags);
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rb->setActivationState(DISABLE_DEACTIVATION);
    b.rb->setUserIndex(phys::kBodyTag);
    b.rb->setUserPointer(&b);
    if (!kinematic) {
        b.rb->setLinearVelocity(toBt(linear));
        b.rb->setAngularVelocity(angular);
        b.rb->setGravity(toBt(rbc.useGravity ? gravity : Vec3{}));
        // Fast, small bodies must not pass through the ground. One that
        // passes through everything (an arrow's trigger) has nothing to sweep
        // against, and Bullet would still walk the broadphase twice a step.
        if (b.responds) {
            b.rb->setCcdMotionThreshold(b.build.minHalfExtent);
            b.rb->setCcdSweptSphereRadius(b.build.minHalfExtent * 0.5f);
        }
    }
    rbc.velocity_ = linear;
    b.kinematic = kinematic;
    b.appliedMass = kinematic ? 0.0f : rbc.mass;
    b.writtenPos = o.position();
    b.writtenRot = o.rotation();
    addBodyToWorld(b);
}

void PhysicsWorld::Impl::refreshObject(GameObject& o) {
    const bool body = hasBody(o, owner);
    for (const auto& beh : o.behaviours()) {
        auto* c = dynamic_cast<Collider*>(beh.get());
        if (!c || !c->physicsHandle || c->world != owner) continue;
        auto* p = static_cast<Proxy*>(c->physicsHandle);
        if (p->solid != (!c->isTrigger && !body)) rebuildProxy(*p);
    }
    if (body) bodyChanged(*static_cast<Body*>(o.get<RigidBody>()->physicsHandle));
}

// A spawned arrow registers its body, then its collider: the body is built
// once, at the next step (or when asked for), not once for each.
void PhysicsWorld::Impl::bodyChanged(Body& b) {
    if (b.stale) return;
    b.stale = true;
    staleBodies.push_back(&b);
}

void PhysicsWorld::Impl::buildStaleBodies() {
    for (size_t i = 0; i < staleBodies.size(); ++i)
        if (staleBodies[i]->stale) rebuildBody(*staleBodies[i]);
    staleBodies.clear();
}

void PhysicsWorld::add(Collider* c) {
    if (!c || c->physicsHandle) return;
    auto p = std::make_unique<Proxy>();
    p->collider = c;
    p->object = &c->gameObject();
    p->id = impl_->nextId++;
    p->index = impl_->proxies.size();
    c->physicsHandle = p.get();
    c->world = this;
    impl_->rebuildProxy(*p);
    p->swept = p->co.getWorldTransform();
    GameObject& o = *p->object;
    // Another collider on the same object: neither is read side by side
    // (once shared, for good: that only costs a little time).
    for (const auto& beh : o.behaviours()) {
        auto* other = dynamic_cast<Collider*>(beh.get());
        if (other && other != c && other->physicsHandle && other->world == this) {
            p->shared = true;
            static_cast<Proxy*>(other->physicsHandle)->shared = true;
        }
    }
    if (dynamic_cast<const GroundCollider*>(c)) impl_->grounds.push_back(p.get());
    impl_->proxies.push_back(std::move(p));
    if (hasBody(o, this)) impl_->bodyChanged(*static_cast<Body*>(o.get<RigidBody>()->physicsHandle));
}

void PhysicsWorld::Impl::removeProxy(Proxy* p, bool refresh) {
    const uint64_t id = p->id;
    std::erase(grounds, p);
    std::erase_if(touching, [id](const Contact& k) { return k.a == id || k.b == id; });
    if (p->inBullet) world.removeCollisionObject(&p->co);
    grid.erase(*p);
    dropTrigger(*p);
    p->collider->physicsHandle = nullptr;
    GameObject& o = *p->object;
    size_t i = p->index;
    if (i + 1 != proxies.size()) {
        proxies[i] = std::move(proxies.back());
        proxies[i]->index = i;
    }
    proxies.pop_back();  // p is gone from here on
    if (refresh && hasBody(o, owner)) bodyChanged(*static_cast<Body*>(o.get<RigidBody>()->physicsHandle));
}

void PhysicsWorld::remove(Collider* c) {
    if (c && c->physicsHandle && c->world == this) impl_->removeProxy(static_cast<Proxy*>(c->physicsHandle), true);
}

void PhysicsWorld::refresh(Collider* c) {
    if (!c || !c->physicsHandle || c->world != this) return;
    impl_->rebuildProxy(*static_cast<Proxy*>(c->physicsHandle));
    impl_->refreshObject(c->gameObject());
}

void PhysicsWorld::add(RigidBody* b) {
    if (!b || b->physicsHandle) return;
    auto body = std::make_unique<Body>();
    body->body = b;
    body->object = &b->gameObject();
    body->index = impl_->bodies.size();
    b->physicsHandle = body.get();
    b->world = this;
    Body& raw = *body;
    impl_->bodies.push_back(std::move(body));
    impl_->refreshObject(*raw.object);  // also builds the body
}

void PhysicsWorld::Impl::removeBody(Body* b, bool refresh) {
    RigidBody& rbc = *b->body;
    if (b->rb) {
        if (!b->kinematic) rbc.velocity_ = toVec(b->rb->getLinearVelocity());
        if (b->inWorld) leaveWorld(b->rb.get());
        colliding -= b->collides;
    }
    rbc.physicsHandle = nullptr;
    if (b->stale) std::erase(staleBodies, b);
    GameObject& o = *b->object;
    size_t i = b->index;
    if (i + 1 != bodies.size()) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    if (refresh) refreshObject(o);  // its colliders stop dynamic bodies again
}

void PhysicsWorld::remove(RigidBody* b) {
    if (b && b->physicsHandle && b->world == this) impl_->removeBody(static_cast<Body*>(b->physicsHandle), true);
}

// Stepping ----------------------------------------------------------------------

PhysicsWorld::Impl::Read PhysicsWorld::Impl::readProxy(const Proxy& p) {
    const GameObject& o = *p.object;
    if (!o.activeInHierarchy()) return {Read::Hidden, {}, {}};
    const Collider& c = *p.collider;
    if (c.isTrigger != p.builtTrigger || c.center != p.builtCenter || c.halfExtents() != p.builtHalfExtents)
        return {Read::Changed, {}, {}};
    if (o.lossyScale() != p.scale) return {Read::Rescaled, {}, {}};
    const Vec3 pos = o.position();
    const Quat rot = o.rotation();
    if (pos == p.pos && rot == p.rot) return {Read::Still, {}, {}};
    return {Read::Moved, pos, rot};
}

PhysicsWorld::Impl::ProxyState PhysicsWorld::Impl::syncProxy(Proxy& p, const Read& r, bool queue) {
    switch (r.kind) {
        case Read::Hidden: return ProxyState::Hidden;
        case Read::Changed: return ProxyState::Changed;
        case Read::Rescaled:
            placeQueued();  // the broadphase hears of every change in proxy order
            rebuildProxy(p);
            break;
        case Read::Moved:
            if (queue) moves.push_back({&p, r.pos, r.rot});
            else placeProxy(p, r.pos, r.rot);
            break;
        case Read::Still:
        case Read::Later: break;
    }
    return ProxyState::Placed;
}

void PhysicsWorld::Impl::placeQueued() {
    auto pose = [this](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            Move& m = moves[i];
            poseProxy(*m.proxy, m.pos, m.rot);
            m.reach = phys::ProxyGrid::reachOf(*m.proxy);
            m.refile = m.proxy->list != m.proxy->filed;
            if (!m.refile) grid.refresh(*m.proxy);
        }
    };
    if (jobs) jobs->forEach(moves.size(), kPoseGrain, pose);
    else pose(0, moves.size());
    // Only a collider whose centre changed cell is filed again, and only a
    // solid in Bullet's world may have to tell its broadphase.
    float reach = 0;
    for (const Move& m : moves) {
        reach = std::max(reach, m.reach);
        if (m.refile) grid.file(*m.proxy);
        if (solidsInBullet) tellBroadphase(*m.proxy);
    }
    grid.widen(reach);
    moves.clear();
}

void PhysicsWorld::Impl::syncProxies() {
    std::vector<Collider*> hidden, changed;
    const size_t n = proxies.size();
    reads.resize(n);
    // Reading a pose may clean the cached world pose of the object and of
    // its parents. Colliders of objects at the top of the scene, alone on
    // their object (every unit), are read side by side: each cleans only its
    // own object. The others are read afterwards, on this thread.
    auto read = [this](size_t begin, size_t end) {
        constexpr size_t kAhead = 8;
        for (size_t i = begin; i < end; ++i) {
            if (i + kAhead < end) __builtin_prefetch(proxies[i + kAhead].get());
            if (i + kAhead / 2 < end) {
                __builtin_prefetch(proxies[i + kAhead / 2]->object);
                __builtin_prefetch(proxies[i + kAhead / 2]->collider);
            }
            const Proxy& p = *proxies[i];
            reads[i] = p.shared || p.object->parent() ? Read{Read::Later, {}, {}} : readProxy(p);
        }
    };
    if (jobs) jobs->forEach(n, kReadGrain, read);
    else read(0, n);
    moves.clear();
    for (size_t i = 0; i < n; ++i) {
        Proxy& p = *proxies[i];
        if (reads[i].kind == Read::Later) reads[i] = readProxy(p);
        switch (syncProxy(p, reads[i], true)) {
            case ProxyState::Hidden: hidden.push_back(p.collider); break;
            case ProxyState::Changed: changed.push_back(p.collider); break;
            case ProxyState::Placed: break;
        }
    }
    placeQueued();
    for (Collider* c : changed) owner->refresh(c);  // the body may take another shape
    // A hidden object's colliders leave; they come back with onEnableChanged.
    for (Collider* c : hidden) owner->remove(c);
}

// Between pushPoses and here only the bodies moved anything, so only the
// colliders on their objects (and below them) can have left their place.
void PhysicsWorld::Impl::syncPulled() {
    auto visit = [&](auto&& self, GameObject& o) -> void {
        for (const auto& beh : o.behaviours()) {
            auto* c = dynamic_cast<Collider*>(beh.get());
            if (c && c->physicsHandle && c->world == owner) {
                auto& p = *static_cast<Proxy*>(c->physicsHandle);
                syncProxy(p, readProxy(p), false);
            }
        }
        for (GameObject* child : o.children()) self(self, *child);
    };
    for (GameObject* o : pulled) visit(visit, *o);
    pulled.clear();
}

void PhysicsWorld::Impl::pushPoses() {
    syncProxies();
    buildStaleBodies();
    syncSolids();
    std::vector<RigidBody*> hidden;
    for (auto& up : bodies) {
        Body& b = *up;
        RigidBody& rbc = *b.body;
        const GameObject& o = *b.object;
        if (!o.activeInHierarchy()) {
            hidden.push_back(&rbc);
            continue;
        }
        if (rbc.isKinematic != b.kinematic || o.lossyScale() != b.scale ||
            (!b.kinematic && rbc.mass != b.appliedMass))
            rebuildBody(b);
        if (b.kinematic) {
            // Follows its object, wherever its parents took it.
            if (b.inWorld) b.rb->setWorldTransform(btTransform(toBt(o.rotation()), toBt(o.position())));
            rbc.pendingForce = {};
            continue;
        }
        const Vec3 pos = o.position();
        const Quat rot = o.rotation();
        if (pos != b.writtenPos || rot != b.writtenRot) {
            // Game code moved the object: the body jumps there.
            btTransform t(toBt(rot), toBt(pos));
            b.rb->setWorldTransform(t);
            b.rb->setInterpolationWorldTransform(t);
            world.updateSingleAabb(b.rb.get());
        }
        b.rb->setGravity(toBt(rbc.useGravity ? gravity : Vec3{}));
        if (rbc.pendingForce != Vec3{}) {
            b.rb->applyCentralForce(toBt(rbc.pendingForce));
            rbc.pendingForce = {};
        }
    }
    for (RigidBody* b : hidden) owner->remove(b);
}

void PhysicsWorld::Impl::pullBodies() {
    for (auto& up : bodies) {
        Body& b = *up;
        if (b.kinematic) continue;
        const btTransform& t = b.rb->getWorldTransform();
        GameObject& o = *b.object;
        if (!allFinite(toVec(t.getOrigin())) || !allFinite(toVec(b.rb->getLinearVelocity()))) {
            // Stopped where it last was good; the object leaves at the end of the frame.
            b.rb->setLinearVelocity(btVector3(0, 0, 0));
            b.rb->setAngularVelocity(btVector3(0, 0, 0));
            b.rb->setWorldTransform(btTransform(toBt(b.writtenRot), toBt(b.writtenPos)));
            o.removeForNonFinite("velocity");
            continue;
        }
        o.setPose(toVec(t.getOrigin()), toQuat(t.getRotation()));
        pulled.push_back(&o);
        b.writtenPos = o.position();
        b.writtenRot = o.rotation();
    }
}

// Reads only the world and writes only this trigger's hits and sweep pose,
// so triggers are tested side by side.
void PhysicsWorld::Impl::touchesOf(Proxy& p, std::vector<Proxy*>& hits) const {
    Narrowphase& np = narrowphase();
    hits.clear();
    btVector3 lo, hi;
    p.co.getCollisionShape()->getAabb(p.co.getWorldTransform(), lo, hi);
    {
        TouchTest touch(p, world.getDispatchInfo(), np, hits);
        grid.overlapping(lo, hi, [&](Proxy& q) { touch.test(q); });
    }
    const btTransform& now = p.co.getWorldTransform();
    auto* convex = dynamic_cast<btConvexShape*>(p.build.shape.get());
    if (convex && now.getOrigin().distance(p.swept.getOrigin()) > p.build.minHalfExtent * 0.5f) {
        // What it touches now it met anyway (an arrow in a unit walks with
        // it): only the others are swept against.
        const size_t touched = hits.size();
        SweepCollector collector(hits);
        sweptBox(*convex, p.swept, now, lo, hi);
        const btVector3 slack(phys::kCastSlack, phys::kCastSlack, phys::kCastSlack);
        lo -= slack;
        hi += slack;
        grid.overlapping(lo, hi, [&](Proxy& q) {
            if (!touchable(p, q) || std::find(hits.begin(), hits.begin() + touched, &q) != hits.begin() + touched)
                return;
            btCollisionWorld::objectQuerySingle(convex, p.swept, now, &q.co, q.co.getCollisionShape(),
                                                q.co.getWorldTransform(), collector, 0);
        });
    }
    p.swept = now;
}

void PhysicsWorld::Impl::findContacts(std::vector<PendingContact>& out) {
    // Contacts come out sorted whatever order the triggers are tested in.
    triggers.clear();
    for (Proxy* p : allTriggers)
        if (present(*p)) triggers.push_back(p);
    if (triggerHits.size() < triggers.size()) triggerHits.resize(triggers.size());
    auto test = [this](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) touchesOf(*triggers[i], triggerHits[i]);
    };
    if (jobs) jobs->forEach(triggers.size(), kTriggerGrain, test);
    else test(0, triggers.size());
    // Every touching pair once, by key; only those that were not touching
    // at the last test are news, and only they are looked up further.
    struct Pair {
        Contact key;
        const Proxy* a;
        const Proxy* b;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < triggers.size(); ++i) {
        const Proxy& p = *triggers[i];
        for (const Proxy* q : triggerHits[i]) {
            const bool first = p.id < q->id;
            const Proxy& a = first ? p : *q;
            const Proxy& b = first ? *q : p;
            pairs.push_back({{a.id, b.id}, &a, &b});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                pairs.end());
    std::vector<Contact> now;
    now.reserve(pairs.size());
    for (const Pair& c : pairs) {
        now.push_back(c.key);
        if (std::binary_search(touching.begin(), touching.end(), c.key)) continue;
        PendingContact pc;
        pc.key = c.key;
        pc.ca = c.a->collider;
        pc.cb = c.b->collider;
        pc.oa = ObjectRef(c.a->object);
        pc.ob = ObjectRef(c.b->object);
        out.push_back(pc);
    }
    touching = std::move(now);
}

void PhysicsWorld::Impl::dispatch(const std::vector<PendingContact>& pending) {
    // Handlers may remove, move, switch off or reparent anything: every call
    // re-checks that both objects and both colliders are still there.
    auto still = [this](Collider* c, const ObjectRef& ref, uint64_t id) {
        GameObject* o = ref.get();
        if (!reportable(o)) return false;
        auto* p = static_cast<Proxy*>(c->physicsHandle);  // c lives as long as its object
        return p && c->world == owner && p->id == id;
    };
    auto tell = [&](Collider* self, const ObjectRef& selfRef, uint64_t selfId, Collider* other,
                    const ObjectRef& otherRef, uint64_t otherId) {
        for (size_t i = 0;; ++i) {
            if (!still(self, selfRef, selfId) || !still(other, otherRef, otherId)) return;
            GameObject* s = selfRef.get();
            if (i >= s->behaviours().size()) return;
            s->behaviours()[i]->onTriggerEnter(*otherRef.get());
        }
    };
    for (const PendingContact& c : pending) {
        tell(c.ca, c.oa, c.key.a, c.cb, c.ob, c.key.b);
        tell(c.cb, c.ob, c.key.b, c.ca, c.oa, c.key.a);
    }
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Impl& w = *impl_;
    w.pushPoses();
    if (!w.bodies.empty()) {
        w.world.stepSimulation(dt, 0);
        w.pullBodies();
        w.syncPulled();
    }
    std::vector<PendingContact> pending;
    w.findContacts(pending);
    w.dispatch(pending);
}

// Ray casts ---------------------------------------------------------------------

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance) {
    hit = {};
    Impl& w = *impl_;
    if (w.proxies.empty()) return false;
    Vec3 dir = direction.normalized();
    if (dir.sqrLength() == 0 || !std::isfinite(origin.x + origin.y + origin.z) || !(maxDistance > 0)) {
        log::once("raycast-bad", "raycast with origin ({}, {}, {}), direction ({}, {}, {}), length {}: ignored",
                  origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, maxDistance);
        return false;
    }
    // An endless ray ends just beyond the farthest corner of the field: the
    // ground with room above and around it for what stands on it (without
    // a ground, what the world holds). Never the world's whole bounds: one
    // object flung to x = 1e9 would stretch the ray, and a heightfield walks
    // its cells along all of it.
    btVector3 lo, hi;
    if (!w.grounds.empty()) {
        lo.setValue(kWorldLimit, kWorldLimit, kWorldLimit);
        hi = -lo;
        for (const Proxy* g : w.grounds) {
            btVector3 a, b;
            g->co.getCollisionShape()->getAabb(g->co.getWorldTransform(), a, b);
            lo.setMin(a);
            hi.setMax(b);
        }
        const btVector3 room(kFieldMargin, kFieldMargin, kFieldMargin);
        lo -= room;
        hi += room;
    } else if (!w.grid.bounds(lo, hi)) {
        return false;
    }
    const btVector3 limit(kWorldLimit, kWorldLimit, kWorldLimit);
    lo.setMax(-limit);
    hi.setMin(limit);
    lo.setMin(hi);
    Vec3 far{std::max(std::fabs(lo.x() - origin.x), std::fabs(hi.x() - origin.x)),
             std::max(std::fabs(lo.y() - origin.y), std::fabs(hi.y() - origin.y)),
             std::max(std::fabs(lo.z() - origin.z), std::fabs(hi.z() - origin.z))};
    // Also from a stray origin far outside: nothing lies beyond the world.
    float length = std::min({maxDistance, far.length() + 1.0f, 4 * kWorldLimit});
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    btTransform fromPose, toPose;
    fromPose.setIdentity();
    fromPose.setOrigin(from);
    toPose.setIdentity();
    toPose.setOrigin(to);
    // The nearest hit; of equally near ones, the first collider to join.
    const Proxy* best = nullptr;
    btCollisionWorld::ClosestRayResultCallback nearest(from, to);
    w.grid.alongRay(from, to, phys::kCastSlack, [&](Proxy& p) {
        if (!rayTarget(p) || !segmentMeetsBox(from, to, nearest.m_closestHitFraction, p))
            return nearest.m_closestHitFraction;
        btCollisionWorld::ClosestRayResultCallback ray(from, to);
        // A hit as near as the best so far is still reported: the first to join wins.
        if (best) ray.m_closestHitFraction = std::nextafter(nearest.m_closestHitFraction, 2.0f);
        btCollisionWorld::rayTestSingle(fromPose, toPose, &p.co, p.co.getCollisionShape(), p.co.getWorldTransform(),
                                        ray);
        if (!ray.hasHit()) return nearest.m_closestHitFraction;
        if (!best || ray.m_closestHitFraction < nearest.m_closestHitFraction ||
            (ray.m_closestHitFraction == nearest.m_closestHitFraction && p.id < best->id)) {
            best = &p;
            nearest = ray;
        }
        return nearest.m_closestHitFraction;
    });
    if (!best) return false;
    hit.object = best->object;
    hit.collider = best->collider;
    hit.point = toVec(nearest.m_hitPointWorld);
    hit.normal = toVec(nearest.m_hitNormalWorld).normalized();
    hit.distance = nearest.m_closestHitFraction * length;
    return true;
}

}  // namespace bf
