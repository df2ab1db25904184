#pragma once
// A physics body: moved by the world unless kinematic; a kinematic body
// follows its object (and so its object's parents). Its shape is the first
// solid collider of its object, else its first trigger (and then it passes
// through everything), else a small sphere.
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

class PhysicsWorld;

enum class ForceMode { Force, Impulse, VelocityChange };

class RigidBody : public Behaviour {
    BF_BEHAVIOUR(RigidBody)
public:
    ~RigidBody() override;
    void fields(Fields& f) override;
    void awake() override;
    void onDestroy() override;
    void onEnableChanged(bool on) override;

    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    void setKinematic(bool k);
    // Continuous force: changes velocity by force x step / mass over the next
    // physics step. Impulse: by impulse / mass at once.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);

    // Engine side. velocity_ holds the velocity while the world does not
    // move the body (kinematic, or out of the world while inactive).
    Vec3 pendingForce;
    Vec3 velocity_;
    void* physicsHandle = nullptr;
    PhysicsWorld* world = nullptr;
};

}  // namespace bf
