/*
 * Registers the body with the scene's physics world while it is active, and sends velocity to
 * whichever side holds it. While Bullet moves the body, velocity() reads Bullet's value; otherwise
 * it reads velocity_. Impulses and velocity changes go through setVelocity() at once, while plain
 * forces pile up in pendingForce.
 */
#include "platform/physics/rigid_body.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics_internal.h"

namespace bf {

RigidBody::~RigidBody() {
    if (world && physicsHandle) world->impl().removeBody(static_cast<phys::Body*>(physicsHandle), false);
}

void RigidBody::fields(Fields& f) {
    f.field("mass", mass);
    f.field("isKinematic", isKinematic);
    f.field("useGravity", useGravity);
}

void RigidBody::awake() {
    world = &scene().physics();
    if (activeAndEnabled()) world->add(this);
}

void RigidBody::onDestroy() {
    if (world) world->remove(this);
}

void RigidBody::onEnableChanged(bool on) {
    // Whichever of this and awake() runs first finds the world.
    if (!world) world = &scene().physics();
    if (on) world->add(this);
    else world->remove(this);
}

// Null when Bullet does not drive the body: it is kinematic or has no handle.
static btRigidBody* simulated(const RigidBody& b) {
    if (!b.physicsHandle || b.isKinematic) return nullptr;
    return static_cast<phys::Body*>(b.physicsHandle)->rb.get();
}

Vec3 RigidBody::velocity() const {
    if (btRigidBody* rb = simulated(*this)) return phys::toVec(rb->getLinearVelocity());
    return velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
    // A NaN or infinite velocity never reaches velocity_ or Bullet; the object is removed instead.
    if (!allFinite(v)) return gameObject().removeForNonFinite("velocity");
    velocity_ = v;
    if (btRigidBody* rb = simulated(*this)) rb->setLinearVelocity(phys::toBt(v));
}

void RigidBody::setKinematic(bool k) {
    isKinematic = k;
    if (physicsHandle) world->impl().rebuildBody(*static_cast<phys::Body*>(physicsHandle));
}

void RigidBody::addForce(Vec3 force, ForceMode mode) {
    if (isKinematic) return;
    if (!allFinite(force)) return gameObject().removeForNonFinite("force");
    // Zero or negative mass counts as 1. An impulse of 6 adds 3 to the velocity at mass 2, and 6
    // at mass 0.
    float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
    case ForceMode::Force:
        pendingForce += force;  // spent by the next step
        return;
    case ForceMode::Impulse:
        setVelocity(velocity() + force / m);
        return;
    case ForceMode::VelocityChange:
        setVelocity(velocity() + force);
        return;
    }
}

}  // namespace bf
