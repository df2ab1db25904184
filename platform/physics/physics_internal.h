#pragma once
// The Bullet side of the physics world, shared by the physics sources only.
// Game code never includes this.
//
// Every collider is a "proxy": a Bullet collision object that follows its
// scene object. Proxies answer ray casts and trigger tests. A solid collider
// on an object without a body also stops dynamic bodies; every other proxy
// (triggers, colliders of objects that carry a body) sits in no broadphase
// pair at all, so only bodies cost a step.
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

namespace bf {

class Collider;
class RigidBody;
class GameObject;
class JobPool;

namespace phys {

// Broadphase groups. Proxies that only answer queries collide with nothing.
constexpr int kSolidGroup = 1 << 6;
constexpr int kBodyGroup = 1 << 7;
constexpr int kQueryGroup = 1 << 8;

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
    // The box the broadphase holds: the shape's, grown (see placeProxy).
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
    std::vector<const phys::Proxy*> grounds;  // the field's heightfields: they bound ray casts
    std::vector<std::unique_ptr<phys::Body>> bodies;
    std::vector<phys::Contact> touching;   // sorted
    std::vector<GameObject*> pulled;       // objects the last step moved
    JobPool* jobs = nullptr;               // for the trigger tests; none: one thread
    std::vector<phys::Proxy*> triggers;    // this step's, in proxy order
    struct Move {
        phys::Proxy* proxy;
        Vec3 pos;
        Quat rot;
    };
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
    void rebuildBody(phys::Body& b);
    void addBodyToWorld(phys::Body& b);
    // refresh=false when the object is going away with its components.
    void removeProxy(phys::Proxy* p, bool refresh);
    void removeBody(phys::Body* b, bool refresh);
    void pushPoses();
    // Follows a proxy's object; hidden objects and changed fields are left
    // to the caller (both can remove or rebuild proxies). `queue`: a move
    // waits in `moves` for placeQueued.
    enum class ProxyState { Placed, Hidden, Changed };
    ProxyState syncProxy(phys::Proxy& p, bool queue);
    void syncProxies();
    void syncPulled();
    void pullBodies();
    void touchesOf(phys::Proxy& p, std::vector<phys::Proxy*>& hits) const;
    void findContacts(std::vector<phys::PendingContact>& out);
    void dispatch(const std::vector<phys::PendingContact>& pending);
};

}  // namespace bf
