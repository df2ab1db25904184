#pragma once
// Colliders: box, sphere, capsule and the static battle ground (heightfield).
// A collider follows its object's transform; a trigger reports contacts and
// never pushes or is hit by rays.
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

class PhysicsWorld;

class Collider : public Behaviour {
public:
    ~Collider() override;
    void fields(Fields& f) override;
    void awake() override;
    void onDestroy() override;
    void onEnableChanged(bool on) override;

    Vec3 center;                 // offset in the object's own axes
    bool isTrigger = false;
    bool raycastTarget = true;   // takes part in ray casts
    // Unscaled half extents of the shape's bounding box, for baking and picking.
    virtual Vec3 halfExtents() const = 0;

    // Engine side: the world's handle for this collider.
    void* physicsHandle = nullptr;
    PhysicsWorld* world = nullptr;
};

class BoxCollider : public Collider {
    BF_BEHAVIOUR(BoxCollider)
public:
    void fields(Fields& f) override;
    Vec3 size{1, 1, 1};
    Vec3 halfExtents() const override { return size * 0.5f; }
};

class SphereCollider : public Collider {
    BF_BEHAVIOUR(SphereCollider)
public:
    void fields(Fields& f) override;
    float radius = 0.5f;
    Vec3 halfExtents() const override { return {radius, radius, radius}; }
};

// Upright capsule (along the object's y axis); height includes the caps.
class CapsuleCollider : public Collider {
    BF_BEHAVIOUR(CapsuleCollider)
public:
    void fields(Fields& f) override;
    float radius = 0.5f;
    float height = 2.0f;
    Vec3 halfExtents() const override { return {radius, height * 0.5f, radius}; }
};

// The walkable ground: a heightfield centred on the object, `size` wide (x)
// and deep (z), `cells` quads per side, with a gentle procedural relief of
// at most `relief` height (seeded, so the same data gives the same ground).
class GroundCollider : public Collider {
    BF_BEHAVIOUR(GroundCollider)
public:
    void fields(Fields& f) override;
    void awake() override;
    Vec2 size{100, 100};
    int cells = 64;
    float relief = 0.0f;
    int reliefSeed = 1;
    bool walkable = true;        // baked into the navigation mesh
    Vec3 halfExtents() const override;

    // Height of the ground (local y) at a local (x, z); bilinear in the cells.
    float heightAt(float localX, float localZ) const;
    // (cells+1)^2 heights, row by row along z, x fastest. Built on first
    // use if awake() has not run yet.
    const std::vector<float>& heights() const;
    // Makes the relief again from the fields (after changing them).
    void rebuildHeights();

private:
    int safeCells() const;
    mutable std::vector<float> heights_;
};

}  // namespace bf
