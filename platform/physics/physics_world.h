#pragma once
// Ray casts, trigger contacts and physics bodies, on Bullet. The scene owns
// one world; colliders and bodies register themselves when they wake up.
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

class GameObject;
class Collider;
class JobPool;
class RigidBody;

struct RaycastHit {
    GameObject* object = nullptr;
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // First hit of colliders that take part in ray casts (triggers never do,
    // nor hidden or removed objects). Colliders stand where the last step
    // (or their registration) put them. A zero direction or a bad origin
    // is logged and misses.
    bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity());

    // One fixed step: pushes moved colliders and kinematic bodies to the
    // world, integrates dynamic bodies (with the forces added since the last
    // step), pulls their poses back, then reports new trigger contacts to
    // onTriggerEnter() of the behaviours of both objects, once per start of
    // touching. A trigger that moved far since the last step also meets what
    // lay on its way. Pairs go out in the order their colliders joined the
    // world; handlers may remove, hide or reparent anything, and from then
    // on a removed or hidden object is neither told nor told of.
    void step(float dt);

    // Worker threads for the trigger tests (null: the calling thread only).
    // Contacts come out the same whatever the number of threads.
    void setJobs(JobPool* jobs);

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);

    // Called by the components.
    void add(Collider* c);
    void remove(Collider* c);
    void add(RigidBody* b);
    void remove(RigidBody* b);
    // Shape or flags changed (steps notice changed fields on their own).
    void refresh(Collider* c);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0, -9.81f, 0};
};

}  // namespace bf
