#pragma once
// Where the colliders stand, for ray casts and trigger tests: a grid of
// square cells over the ground (x, z). A collider is filed in the cell of
// its box's centre; one wider than half a cell (the field, castles, a
// runaway) is kept in a short list that every query looks through.
//
// Thousands of units walk every step, and Bullet's broadphase would pay
// for each move with a walk of its trees and with pairs its groups throw
// away. Here a move costs a comparison and, when the centre changes cell,
// a swap in two short lists.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bf::phys {

struct Proxy;

class ProxyGrid {
public:
    static constexpr float kCell = 4.0f;
    // The cells wrap every kSide cells (512 m): a field fits without two of
    // its cells sharing a list, and a far one only costs a few more tests.
    static constexpr int kSide = 128;
    static constexpr uint32_t kWide = UINT32_MAX - 1;
    static constexpr uint32_t kNowhere = UINT32_MAX;

    ProxyGrid() : cells_(static_cast<size_t>(kSide) * kSide) {}

    // The list a box belongs in. Reads nothing that file() changes, so
    // moved colliders work it out side by side.
    static uint32_t listFor(const btVector3& lo, const btVector3& hi);
    // How far p's box reaches out of its centre's cell (0 if wide).
    static float reachOf(const Proxy& p);
    // Files p by its box (boxMin, boxMax, list): first time, or again after
    // it moved. Serial.
    void file(Proxy& p);
    // A filed box that moved within its cell reaches this far (reachOf).
    void widen(float reach) { reach_ = std::max(reach_, reach); }
    // p's box changed but stays in its list: only p's own entry is written,
    // so moved colliders do it side by side.
    void refresh(Proxy& p);
    void erase(Proxy& p);

    // Every collider whose box meets [lo, hi].
    template <class F>
    void overlapping(const btVector3& lo, const btVector3& hi, F&& visit) const;
    // Colliders whose boxes the segment from -> to may pass within `slack`
    // of, nearer cells first. visit(proxy) returns the fraction of the
    // nearest hit so far; cells that begin beyond it are not visited.
    template <class F>
    void alongRay(const btVector3& from, const btVector3& to, float slack, F&& visit) const;
    // The union of every box; false when empty.
    bool bounds(btVector3& lo, btVector3& hi) const;

private:
    // A filed box, kept with the others of its cell so that a query reads
    // them one after another.
    struct Entry {
        float lo[3], hi[3];
        Proxy* proxy;
        bool meets(const btVector3& a, const btVector3& b) const {
            return lo[0] <= b.x() && a.x() <= hi[0] && lo[1] <= b.y() && a.y() <= hi[1] && lo[2] <= b.z() &&
                   a.z() <= hi[2];
        }
    };
    static Entry entryOf(Proxy& p);
    static int cellOf(float v) {
        // Far-flung boxes share the edge cells; their boxes still decide.
        constexpr float kSpan = 1e6f;
        const float c = std::isfinite(v) ? std::clamp(v, -kSpan, kSpan) : 0.0f;
        return static_cast<int>(std::floor(c / kCell));
    }
    static uint32_t listAt(int ix, int iz) {
        return static_cast<uint32_t>(ix & (kSide - 1)) + static_cast<uint32_t>(iz & (kSide - 1)) * kSide;
    }
    const std::vector<Entry>& list(uint32_t i) const { return i == kWide ? wide_ : cells_[i]; }
    std::vector<Entry>& list(uint32_t i) { return i == kWide ? wide_ : cells_[i]; }
    template <class F>
    void visitCells(int ix0, int ix1, int iz0, int iz1, F&& visit) const;

    std::vector<std::vector<Entry>> cells_;
    std::vector<Entry> wide_;
    // How far any filed box reaches out of its centre's cell, in x or z
    // (only grows): queries look that much further.
    float reach_ = 0;
    size_t count_ = 0;
};

}  // namespace bf::phys
