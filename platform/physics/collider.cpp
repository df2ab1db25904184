/*
 * Ties colliders to the scene's physics world as their objects wake, switch on or off and go away,
 * and makes the ground's height grid. The base class does the registering through `world`; the
 * shapes only add their own fields. The ground must have its heights before it registers, because
 * the physics shape is built from a copy of them. Height queries read the same grid, which is
 * built on demand if need be.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace bf {

// Collider ------------------------------------------------------------------

Collider::~Collider() {
    // Normally gone already (onDestroy); the object's other parts may be too.
    if (world && physicsHandle) world->impl().removeProxy(static_cast<phys::Proxy*>(physicsHandle), false);
}

void Collider::fields(Fields& f) {
    f.field("center", center);
    f.field("isTrigger", isTrigger);
    f.field("raycastTarget", raycastTarget);
}

void Collider::awake() {
    world = &scene().physics();
    if (activeAndEnabled()) world->add(this);
}

void Collider::onDestroy() {
    if (world) world->remove(this);
}

// `world` is null before awake(), and again once a physics world that still held this collider is
// destroyed, so it is looked up here too.
void Collider::onEnableChanged(bool on) {
    if (!world) world = &scene().physics();
    if (on) world->add(this);
    else world->remove(this);
}

void BoxCollider::fields(Fields& f) {
    Collider::fields(f);
    f.field("size", size);
}

void SphereCollider::fields(Fields& f) {
    Collider::fields(f);
    f.field("radius", radius);
}

void CapsuleCollider::fields(Fields& f) {
    Collider::fields(f);
    f.field("radius", radius);
    f.field("height", height);
}

// GroundCollider ------------------------------------------------------------

namespace {

// At this limit the grid holds 2049 * 2049 heights, about 17 MB of floats, and the physics shape
// keeps a second copy.
constexpr int kMaxCells = 2048;

// A few long, low waves in random directions, so the ground rolls gently
// and never has a slope a unit could not walk.
void makeRelief(std::vector<float>& out, int cells, Vec2 size, float relief, int seed) {
    const int n = cells + 1;
    out.assign(static_cast<size_t>(n) * n, 0.0f);
    if (!(relief > 0)) return;
    struct Wave {
        float dx, dz, k, phase, amp;
    };
    // Going through uint32_t keeps a negative seed from sign-extending: -1 adds 4294967295.
    Random rng(static_cast<uint64_t>(static_cast<uint32_t>(seed)) + 0x9E3779B97F4A7C15ull);
    Wave waves[4];
    float extent = std::max(size.x, size.y);
    for (int i = 0; i < 4; ++i) {
        float angle = rng.range(0, 2 * kPi);
        float wavelength = extent * rng.range(0.35f, 1.1f);
        // The draws run in a fixed order; reordering them changes the ground every seed gives.
        waves[i] = {std::cos(angle), std::sin(angle), 2 * kPi / wavelength, rng.range(0, 2 * kPi),
                    rng.range(0.5f, 1.0f)};
    }
    float lo = INFINITY, hi = -INFINITY;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            float px = (static_cast<float>(x) / cells - 0.5f) * size.x;
            float pz = (static_cast<float>(z) / cells - 0.5f) * size.y;
            float h = 0;
            for (const Wave& w : waves) h += w.amp * std::sin(w.k * (w.dx * px + w.dz * pz) + w.phase);
            out[static_cast<size_t>(z) * n + x] = h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    float span = hi - lo;
    // Stretches the sum to exactly 0..relief: with lo -1.5, hi 2.5 and relief 4, a height of 0.5
    // becomes 2. A nearly constant sum is made flat instead of being divided by almost nothing.
    for (float& h : out) h = span > 1e-6f ? (h - lo) / span * relief : 0.0f;
}

}  // namespace

void GroundCollider::fields(Fields& f) {
    Collider::fields(f);
    f.field("size", size);
    f.field("cells", cells);
    f.field("relief", relief);
    f.field("reliefSeed", reliefSeed);
    f.field("walkable", walkable);
}

int GroundCollider::safeCells() const { return std::clamp(cells, 1, kMaxCells); }

void GroundCollider::awake() {
    if (cells < 1 || cells > kMaxCells)
        log::warning("GroundCollider on '{}': cells {} out of 1..{}; using {}", gameObject().name(), cells,
                     kMaxCells, safeCells());
    if (!(size.x > 0) || !(size.y > 0))
        log::warning("GroundCollider on '{}': size ({}, {}) is not positive", gameObject().name(), size.x, size.y);
    rebuildHeights();
    Collider::awake();
}

void GroundCollider::rebuildHeights() {
    makeRelief(heights_, safeCells(), size, relief, reliefSeed);
    // The world's own check for changed fields does not look at `cells` or `reliefSeed`, so it has
    // to be told.
    if (world && physicsHandle) world->refresh(this);
}

const std::vector<float>& GroundCollider::heights() const {
    const size_t n = static_cast<size_t>(safeCells()) + 1;
    // Only a changed cell count shows here; after a new size, relief or seed the old heights stay
    // until rebuildHeights().
    if (heights_.size() != n * n) makeRelief(heights_, safeCells(), size, relief, reliefSeed);
    return heights_;
}

// Heights run from 0 to `relief`, so this box is centred half the relief above the ground's base,
// not on it.
Vec3 GroundCollider::halfExtents() const { return {size.x * 0.5f, relief * 0.5f, size.y * 0.5f}; }

float GroundCollider::heightAt(float localX, float localZ) const {
    const std::vector<float>& h = heights();
    const int c = safeCells();
    if (!(size.x > 0) || !(size.y > 0)) return h[0];
    // Off the edge the ground continues at its border height.
    float fx = clampf((localX / size.x + 0.5f) * c, 0.0f, static_cast<float>(c));
    float fz = clampf((localZ / size.y + 0.5f) * c, 0.0f, static_cast<float>(c));
    // On the far edge fx equals c; taking the last cell with tx = 1 keeps x0 + 1 inside the grid.
    int x0 = std::min(static_cast<int>(fx), c - 1);
    int z0 = std::min(static_cast<int>(fz), c - 1);
    float tx = fx - x0, tz = fz - z0;
    const size_t n = static_cast<size_t>(c) + 1;
    auto at = [&](int x, int z) { return h[static_cast<size_t>(z) * n + x]; };
    float a = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx;
    float b = at(x0, z0 + 1) + (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * tx;
    // Corners 0 and 2 in the near row, 4 and 6 in the far one, with tx 0.5 and tz 0.25, give a =
    // 1, b = 5 and a height of 2.
    return a + (b - a) * tz;
}

}  // namespace bf
