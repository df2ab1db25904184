#pragma once
// The Bullet side of the physics world, shared by the physics sources only.
// Game code never includes this.
//
// Every collider is a "proxy": a Bullet collision object that follows its
// scene object. Proxies answer ray casts and trigger tests, found through
// our own grid (proxy_grid.h), never through Bullet's broadphase. A solid
// collider on an object without a body also stops dynamic bodies: such
// proxies enter Bullet's world only while a dynamic body that collides is
// there (in a battle only arrows fly, and they pass through everything), so
// walking units cost Bullet nothing.
//
// A RigidBody is a separate Bullet body whose shape copies one collider of
// its object. Rays and trigger tests never see bodies, only proxies.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/proxy_grid.h"

namespace bf {

class Collider;
class RigidBody;
class GameObject;
class JobPool;

namespace phys {

// Bullet's broadphase groups: solid proxies stop bodies that collide.
constexpr int kSolidGroup = 1 << 6;
constexpr int kBodyGroup = 1 << 7;

// Bullet's ray and sweep tests may report a hit a little outside a shape's
// box (they stop within a tolerance, most at edges and corners): rays and
// sweeps look at every shape whose box they pass within this distance, as
// they did when Bullet's broadphase held boxes with room to move in.
constexpr float kCastSlack = 0.5f;

// Bullet user index: what a collision object stands for.
constexpr int kProxyTag = 1;
constexpr int kBodyTag = 2;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat toQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// A collider's shape at a scale, and where its centre sits in the
// object's scaled axes.
struct ShapeBuild {
    std::unique_ptr<btCollisionShape> shape;
    Vec3 offset;            // from the object's origin, in its own (scaled) axes
    float minHalfExtent = 0;
    std::vector<float> heights;  // heightfield data the shape points into
};
ShapeBuild buildShape(const Collider& c, Vec3 lossyScale);

struct Proxy {
    Collider* collider = nullptr;
    GameObject* object = nullptr;  // valid while registered
    uint64_t id = 0;
    size_t index = 0;              // in Impl::proxies
    ShapeBuild build;
    btCollisionObject co;
    Vec3 pos, scale{1, 1, 1};
    Quat rot;
    // What the shape was built from; a change in the fields rebuilds it.
    Vec3 builtHalfExtents, builtCenter;
    bool builtTrigger = false;
    bool solid = false;
    btTransform swept;             // pose at the last trigger test
    // The shape's box at its pose, with Bullet's contact threshold round it:
    // what the grid files and tests.
    btVector3 boxMin, boxMax;
    uint32_t list = ProxyGrid::kNowhere;   // the grid list the box belongs in
    uint32_t filed = ProxyGrid::kNowhere;  // the list it is in, and where
    uint32_t slot = 0;
    bool inBullet = false;
    bool shared = false;           // its object has another collider in the world
    // Counts poses and shapes; what a trigger last tested against, at which
    // of their versions and its own (see TouchTest).
    uint32_t version = 0;
    uint32_t testedVersion = UINT32_MAX;
    struct Tested {
        uint64_t id;
        uint32_t version;
        bool touched;
    };
    std::vector<Tested> tested, testedBefore;
    static constexpr size_t kNoSlot = SIZE_MAX;
    size_t triggerSlot = kNoSlot;  // in Impl::allTriggers         // in Bullet's world (a solid, while dynamic bodies collide)
    // The box Bullet's broadphase holds: the shape's, grown (see placeProxy).
    btVector3 heldMin, heldMax;
    bool held = false;
    // Set by poseProxy: the broadphase must be told (tellBroadphase).
    enum class Tell : unsigned char { Nothing, NewBox, Runaway } tell = Tell::Nothing;
};

struct Body {
    RigidBody* body = nullptr;
    GameObject* object = nullptr;
    size_t index = 0;
    ShapeBuild build;
    std::unique_ptr<btCompoundShape> compound;  // only for an off-centre shape
    std::unique_ptr<btRigidBody> rb;
    Vec3 scale{1, 1, 1};
    bool kinematic = false;
    bool responds = true;          // its shape is solid, not a trigger
    bool collides = false;         // dynamic and responds: solid proxies stop it
    bool inWorld = false;          // in Bullet's world (not a kinematic trigger)
    bool stale = false;            // to be built again (in Impl::staleBodies)
    float appliedMass = 0;
    Vec3 writtenPos;               // the pose last written back to the object
    Quat writtenRot;
};

struct Contact {
    uint64_t a = 0, b = 0;         // proxy ids, a < b
    bool operator<(const Contact& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Contact& o) const { return a == o.a && b == o.b; }
};

struct PendingContact {
    Contact key;
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    ObjectRef oa, ob;
};

}  // namespace phys

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<phys::Proxy>> proxies;
    phys::ProxyGrid grid;
    size_t colliding = 0;                  // bodies with `collides`
    bool solidsInBullet = false;           // the solid proxies are in Bullet's world
    std::vector<const phys::Proxy*> grounds;  // the field's heightfields: they bound ray casts
    std::vector<std::unique_ptr<phys::Body>> bodies;
    std::vector<phys::Body*> staleBodies;
    std::vector<phys::Contact> touching;   // sorted
    std::vector<GameObject*> pulled;       // objects the last step moved
    JobPool* jobs = nullptr;               // for the trigger tests; none: one thread
    std::vector<phys::Proxy*> allTriggers; // built as triggers, in no order
    std::vector<phys::Proxy*> triggers;    // this step's: those present
    struct Move {
        phys::Proxy* proxy;
        Vec3 pos;
        Quat rot;
        float reach = 0;           // set by the pose pass
        bool refile = false;
    };
    // What syncProxies read of a proxy's object; Later: read it on the
    // calling thread.
    struct Read {
        enum Kind : unsigned char { Later, Hidden, Changed, Rescaled, Still, Moved } kind = Later;
        Vec3 pos;
        Quat rot;
    };
    std::vector<Read> reads;
    std::vector<Move> moves;               // syncProxies' queue, in proxy order
    std::vector<std::vector<phys::Proxy*>> triggerHits;
    uint64_t nextId = 1;
    Vec3 gravity{0, -9.81f, 0};
    PhysicsWorld* owner = nullptr;

    // Rebuilds the proxies and the body of an object after one of its
    // colliders or its body came or went.
    void refreshObject(GameObject& o);
    void placeProxy(phys::Proxy& p, Vec3 pos, Quat rot);
    // placeProxy in two halves: the first touches only the proxy (many run
    // side by side), the second the broadphase (in proxy order).
    void poseProxy(phys::Proxy& p, Vec3 pos, Quat rot) const;
    void tellBroadphase(phys::Proxy& p);
    // Poses the proxies syncProxies queued, then tells the broadphase.
    void placeQueued();
    void rebuildProxy(phys::Proxy& p);
    void dropTrigger(phys::Proxy& p);
    void enterBullet(phys::Proxy& p);
    void leaveBullet(phys::Proxy& p);
    // Solid proxies into Bullet's world when a colliding body came, out when
    // the last went.
    void syncSolids();
    void rebuildBody(phys::Body& b);
    void bodyChanged(phys::Body& b);
    void buildStaleBodies();
    void addBodyToWorld(phys::Body& b);
    // Bullet looks for a body it removes among all its moving bodies, one by
    // one; each body keeps its place in that list (user index 3), so that it
    // is taken out there, leaving the list as Bullet's own search would.
    void enterWorld(btRigidBody* rb, int group, int mask);
    void leaveWorld(btRigidBody* rb);
    // refresh=false when the object is going away with its components.
    void removeProxy(phys::Proxy* p, bool refresh);
    void removeBody(phys::Body* b, bool refresh);
    void pushPoses();
    // Follows a proxy's object; hidden objects and changed fields are left
    // to the caller (both can remove or rebuild proxies). `queue`: a move
    // waits in `moves` for placeQueued.
    enum class ProxyState { Placed, Hidden, Changed };
    static Read readProxy(const phys::Proxy& p);
    ProxyState syncProxy(phys::Proxy& p, const Read& r, bool queue);
    void syncProxies();
    void syncPulled();
    void pullBodies();
    void touchesOf(phys::Proxy& p, std::vector<phys::Proxy*>& hits) const;
    void findContacts(std::vector<phys::PendingContact>& out);
    void dispatch(const std::vector<phys::PendingContact>& pending);
};

namespace phys {

template <class F>
void ProxyGrid::visitCells(int ix0, int ix1, int iz0, int iz1, F&& visit) const {
    // Past kSide cells the lists repeat: each is visited once.
    ix1 = std::min(ix1, ix0 + kSide - 1);
    iz1 = std::min(iz1, iz0 + kSide - 1);
    for (int iz = iz0; iz <= iz1; ++iz)
        for (int ix = ix0; ix <= ix1; ++ix)
            for (const Entry& e : cells_[listAt(ix, iz)]) visit(e);
}

template <class F>
void ProxyGrid::overlapping(const btVector3& lo, const btVector3& hi, F&& visit) const {
    auto test = [&](const Entry& e) {
        if (e.meets(lo, hi)) visit(*e.proxy);
    };
    if (count_ > wide_.size())
        visitCells(cellOf(lo.x() - reach_), cellOf(hi.x() + reach_), cellOf(lo.z() - reach_),
                   cellOf(hi.z() + reach_), test);
    for (const Entry& e : wide_) test(e);
}

template <class F>
void ProxyGrid::alongRay(const btVector3& from, const btVector3& to, float slack, F&& visit) const {
    // A box filed in a cell lies within reach_ of it: the ray is followed
    // as a band that wide, one strip of cells across its main direction at
    // a time, nearest strip first.
    float best = 1;
    for (const Entry& e : wide_) best = visit(*e.proxy);
    if (count_ == wide_.size()) return;
    const int a = std::fabs(to.x() - from.x()) >= std::fabs(to.z() - from.z()) ? 0 : 2;  // along
    const int m = 2 - a;                                                                 // across
    const float r = reach_ + slack;
    const float a0 = from[a], da = to[a] - from[a], m0 = from[m], dm = to[m] - from[m];
    const int first = cellOf(std::min(a0, a0 + da) - r), last = cellOf(std::max(a0, a0 + da) + r);
    if (last - first >= kSide) {
        // Longer than the grid repeats: every list once, no order.
        for (const auto& cell : cells_)
            for (const Entry& e : cell) best = visit(*e.proxy);
        return;
    }
    const int step = da >= 0 ? 1 : -1;
    for (int c = da >= 0 ? first : last;; c += step) {
        float enter = 0, leave = 1;
        if (da != 0) {
            const float t1 = (c * kCell - r - a0) / da, t2 = ((c + 1) * kCell + r - a0) / da;
            enter = std::max(0.0f, std::min(t1, t2));
            leave = std::min(1.0f, std::max(t1, t2));
        }
        if (enter > best) break;
        if (enter <= leave) {
            const float ma = m0 + dm * enter, mb = m0 + dm * leave;
            const int lo = cellOf(std::min(ma, mb) - r), hi = cellOf(std::max(ma, mb) + r);
            for (int k = lo; k <= std::min(hi, lo + kSide - 1); ++k)
                for (const Entry& e : cells_[a == 0 ? listAt(c, k) : listAt(k, c)]) best = visit(*e.proxy);
        }
        if (c == (da >= 0 ? last : first)) break;
    }
}

}  // namespace phys

}  // namespace bf
