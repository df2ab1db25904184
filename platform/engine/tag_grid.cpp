/*
 * Sorts objects into square ground cells so that a query measures only those in cells near the
 * point. build() copies each finite position and must run again after objects move, since the
 * queries read the copies. Both queries return an index into entries_, which object() turns back
 * into the pointer; the grid does not own the objects.
 */
#include "platform/engine/tag_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/game_object.h"

namespace bf {

namespace {
constexpr float kCellSize = 6.0f;
constexpr int kMaxCellsPerSide = 256;
}  // namespace

void TagGrid::build(const std::vector<GameObject*>& objects) {
    entries_.clear();
    cells_.clear();
    nx_ = nz_ = 0;
    float maxX = -std::numeric_limits<float>::infinity(), maxZ = maxX;
    minX_ = minZ_ = std::numeric_limits<float>::infinity();
    for (GameObject* o : objects) {
        Vec3 p = o->position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        // The index counts only the objects kept, so it always matches the place in entries_ and
        // still follows scene order.
        entries_.push_back({o, p, static_cast<int>(entries_.size())});
        minX_ = std::min(minX_, p.x);
        minZ_ = std::min(minZ_, p.z);
        maxX = std::max(maxX, p.x);
        maxZ = std::max(maxZ, p.z);
    }
    // With no entries nx_ and nz_ stay 0, and the clamps in cellX() and cellZ() would get an upper
    // bound of -1. Both queries therefore test for empty first.
    if (entries_.empty()) return;
    float extent = std::max(maxX - minX_, maxZ - minZ_);
    // Cells grow on wide maps to bound their number. An area of 60 by 20 keeps size 6 and gets 11
    // by 4 cells, the + 1 making room for the far edge; an extent of 3072 makes cells 12 wide.
    size_ = std::max(kCellSize, extent / kMaxCellsPerSide);
    nx_ = static_cast<int>((maxX - minX_) / size_) + 1;
    nz_ = static_cast<int>((maxZ - minZ_) / size_) + 1;
    cells_.assign(static_cast<size_t>(nx_ * nz_), {});
    for (const Entry& e : entries_)
        cells_[static_cast<size_t>(cellZ(e.position.z) * nx_ + cellX(e.position.x))].push_back(e.index);
}

int TagGrid::cellX(float x) const { return std::clamp(static_cast<int>((x - minX_) / size_), 0, nx_ - 1); }
int TagGrid::cellZ(float z) const { return std::clamp(static_cast<int>((z - minZ_) / size_), 0, nz_ - 1); }

// Zero along an axis where p lies within the cell: for a cell from 6 to 12, x = 3 gives 3 and x =
// 8 gives 0. Ignoring height keeps this a lower bound for the 3D distance.
float TagGrid::cellDistance(Vec3 p, int cx, int cz) const {
    float x0 = minX_ + cx * size_, z0 = minZ_ + cz * size_;
    float dx = std::max({x0 - p.x, 0.0f, p.x - (x0 + size_)});
    float dz = std::max({z0 - p.z, 0.0f, p.z - (z0 + size_)});
    return std::sqrt(dx * dx + dz * dz);
}

int TagGrid::firstWithin(Vec3 p, float radius) const {
    if (entries_.empty() || !allFinite(p) || !std::isfinite(radius)) return -1;
    int best = -1;
    int x0 = cellX(p.x - radius), x1 = cellX(p.x + radius), z0 = cellZ(p.z - radius), z1 = cellZ(p.z + radius);
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx)
            for (int i : cell(cx, cz)) {
                if (best >= 0 && i >= best) break;  // ascending: nothing earlier follows
                if (distance(p, entries_[static_cast<size_t>(i)].position) <= radius) best = i;
            }
    return best;
}

int TagGrid::nearest(Vec3 p) const {
    if (entries_.empty() || !allFinite(p)) return -1;
    const int pcx = cellX(p.x), pcz = cellZ(p.z);
    int best = -1;
    float bestD = std::numeric_limits<float>::infinity();
    auto visit = [&](int cx, int cz) {
        // Strictly greater, because a cell at exactly bestD may hold an equally near object with a
        // lower index.
        if (cellDistance(p, cx, cz) > bestD) return;
        for (int i : cell(cx, cz)) {
            float d = distance(p, entries_[static_cast<size_t>(i)].position);
            if (d < bestD || (d == bestD && i < best)) {
                bestD = d;
                best = i;
            }
        }
    };
    const int maxRing = std::max(nx_, nz_);
    // Walks square rings outwards from p's cell. With cells of 6 and a best distance of 10, ring 2
    // (gap 6) is still searched and ring 3 (gap 12) ends the walk.
    for (int k = 0; k <= maxRing; ++k) {
        // Every cell of ring k is at least (k - 1) cells from p, also when p
        // lies off the grid (its cell is then clamped, and the gap only grows).
        if (best >= 0 && (k - 1) * size_ > bestD) break;
        for (int cz = pcz - k; cz <= pcz + k; ++cz) {
            if (cz < 0 || cz >= nz_) continue;
            bool edgeRow = cz == pcz - k || cz == pcz + k;
            // Inner rows touch the ring only at its two ends: for k = 2 the step of 4 visits pcx -
            // 2 and pcx + 2.
            for (int cx = pcx - k; cx <= pcx + k; cx += (edgeRow ? 1 : 2 * k)) {
                if (cx >= 0 && cx < nx_) visit(cx, cz);
                if (k == 0) break;
            }
        }
    }
    return best;
}

}  // namespace bf
