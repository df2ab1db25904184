#include "platform/engine/tag_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/game_object.h"

namespace bf {

namespace {
constexpr float kCellSize = 6.0f;
constexpr int kMaxCellsPerSide = 256;
constexpr int kBlockCells = 8;  // cells per block side
// Rings of cells searched around the point before the search goes by
// blocks: in a crowd the nearest foe is almost always this close.
constexpr int kNearRings = 2;

float groundDistanceToBox(Vec3 p, float minX, float minZ, float maxX, float maxZ) {
    float dx = std::max({minX - p.x, 0.0f, p.x - maxX});
    float dz = std::max({minZ - p.z, 0.0f, p.z - maxZ});
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

void TagGrid::build(const std::vector<GameObject*>& objects) {
    static uint64_t builds = 0;  // across grids, so a grid rebuilt in place is told apart
    version_ = ++builds;
    objects_.clear();
    items_.clear();
    itemPositions_.clear();
    cellStart_.clear();
    blocks_.clear();
    nx_ = nz_ = 0;
    std::vector<Vec3> pos;
    pos.reserve(objects.size());
    float maxX = -std::numeric_limits<float>::infinity(), maxZ = maxX;
    minX_ = minZ_ = std::numeric_limits<float>::infinity();
    for (GameObject* o : objects) {
        Vec3 p = o->position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        objects_.push_back(o);
        pos.push_back(p);
        minX_ = std::min(minX_, p.x);
        minZ_ = std::min(minZ_, p.z);
        maxX = std::max(maxX, p.x);
        maxZ = std::max(maxZ, p.z);
    }
    if (objects_.empty()) return;
    float extent = std::max(maxX - minX_, maxZ - minZ_);
    size_ = std::max(kCellSize, extent / kMaxCellsPerSide);
    nx_ = static_cast<int>((maxX - minX_) / size_) + 1;
    nz_ = static_cast<int>((maxZ - minZ_) / size_) + 1;

    // Counting sort into cells; filling in scene order keeps each cell ascending.
    const size_t n = objects_.size();
    std::vector<int> cellOf(n);
    cellStart_.assign(static_cast<size_t>(nx_ * nz_) + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        cellOf[i] = cellIndex(cellX(pos[i].x), cellZ(pos[i].z));
        ++cellStart_[static_cast<size_t>(cellOf[i]) + 1];
    }
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    items_.resize(n);
    itemPositions_.resize(n);
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        int at = fill[static_cast<size_t>(cellOf[i])]++;
        items_[static_cast<size_t>(at)] = static_cast<int>(i);
        itemPositions_[static_cast<size_t>(at)] = pos[i];
    }

    const int bx = (nx_ + kBlockCells - 1) / kBlockCells, bz = (nz_ + kBlockCells - 1) / kBlockCells;
    for (int j = 0; j < bz; ++j)
        for (int i = 0; i < bx; ++i) {
            Block b{i * kBlockCells, j * kBlockCells, std::min(nx_, (i + 1) * kBlockCells) - 1,
                    std::min(nz_, (j + 1) * kBlockCells) - 1, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()};
            for (int cz = b.cz0; cz <= b.cz1; ++cz)
                for (int cx = b.cx0; cx <= b.cx1; ++cx) {
                    const int c = cellIndex(cx, cz);
                    for (int k = cellStart_[static_cast<size_t>(c)]; k < cellStart_[static_cast<size_t>(c) + 1]; ++k) {
                        const Vec3& q = itemPositions_[static_cast<size_t>(k)];
                        b.minX = std::min(b.minX, q.x);
                        b.minZ = std::min(b.minZ, q.z);
                        b.maxX = std::max(b.maxX, q.x);
                        b.maxZ = std::max(b.maxZ, q.z);
                    }
                }
            if (b.minX <= b.maxX) blocks_.push_back(b);
        }
}

int TagGrid::cellX(float x) const { return std::clamp(static_cast<int>((x - minX_) / size_), 0, nx_ - 1); }
int TagGrid::cellZ(float z) const { return std::clamp(static_cast<int>((z - minZ_) / size_), 0, nz_ - 1); }

float TagGrid::cellDistance(Vec3 p, int cx, int cz) const {
    float x0 = minX_ + cx * size_, z0 = minZ_ + cz * size_;
    return groundDistanceToBox(p, x0, z0, x0 + size_, z0 + size_);
}

int TagGrid::firstWithin(Vec3 p, float radius) const {
    if (objects_.empty() || !allFinite(p) || !std::isfinite(radius)) return -1;
    int best = -1;
    int x0 = cellX(p.x - radius), x1 = cellX(p.x + radius), z0 = cellZ(p.z - radius), z1 = cellZ(p.z + radius);
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
            const size_t c = static_cast<size_t>(cellIndex(cx, cz));
            for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const int i = items_[static_cast<size_t>(k)];
                if (best >= 0 && i >= best) break;  // ascending: nothing earlier follows
                if (distance(p, itemPositions_[static_cast<size_t>(k)]) <= radius) best = i;
            }
        }
    return best;
}

// Equal distances go to the earlier object, whatever order cells are visited in.
void TagGrid::visitCell(Vec3 p, int c, int& best, float& bestD) const {
    const size_t cs = static_cast<size_t>(c);
    for (int k = cellStart_[cs]; k < cellStart_[cs + 1]; ++k) {
        const float d = distance(p, itemPositions_[static_cast<size_t>(k)]);
        const int i = items_[static_cast<size_t>(k)];
        if (d < bestD || (d == bestD && i < best)) {
            bestD = d;
            best = i;
        }
    }
}

void TagGrid::searchBlock(Vec3 p, const Block& b, int& best, float& bestD) const {
    auto occupied = [&](int c) { return cellStart_[static_cast<size_t>(c)] != cellStart_[static_cast<size_t>(c) + 1]; };
    if (!std::isfinite(bestD)) {
        // The block's nearest cell first, for a bound that skips most others.
        int seed = -1;
        float seedD = std::numeric_limits<float>::infinity();
        for (int cz = b.cz0; cz <= b.cz1; ++cz)
            for (int cx = b.cx0; cx <= b.cx1; ++cx)
                if (int c = cellIndex(cx, cz); occupied(c))
                    if (float d = cellDistance(p, cx, cz); d < seedD) {
                        seedD = d;
                        seed = c;
                    }
        if (seed >= 0) visitCell(p, seed, best, bestD);
    }
    for (int cz = b.cz0; cz <= b.cz1; ++cz)
        for (int cx = b.cx0; cx <= b.cx1; ++cx)
            if (int c = cellIndex(cx, cz); occupied(c) && cellDistance(p, cx, cz) <= bestD) visitCell(p, c, best, bestD);
}

int TagGrid::nearest(Vec3 p) const {
    if (objects_.empty() || !allFinite(p)) return -1;
    const int pcx = cellX(p.x), pcz = cellZ(p.z);
    int best = -1;
    float bestD = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= kNearRings; ++k) {
        // Every cell of ring k is at least (k - 1) cells from p, also when p
        // lies off the grid (its cell is then clamped, and the gap only grows).
        if (best >= 0 && (k - 1) * size_ > bestD) return best;
        for (int cz = pcz - k; cz <= pcz + k; ++cz) {
            if (cz < 0 || cz >= nz_) continue;
            bool edgeRow = cz == pcz - k || cz == pcz + k;
            for (int cx = pcx - k; cx <= pcx + k; cx += (edgeRow ? 1 : 2 * k)) {
                if (cx >= 0 && cx < nx_ && cellDistance(p, cx, cz) <= bestD) visitCell(p, cellIndex(cx, cz), best, bestD);
                if (k == 0) break;
            }
        }
    }
    if (best >= 0 && kNearRings * size_ > bestD) return best;

    // Farther: blocks nearest first, each skipped once its objects' box lies
    // beyond the best so far. The near rings are visited again; that is harmless.
    struct Candidate {
        float distance;
        int block;
    };
    std::vector<Candidate> order;
    order.reserve(blocks_.size());
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const Block& b = blocks_[i];
        order.push_back({groundDistanceToBox(p, b.minX, b.minZ, b.maxX, b.maxZ), static_cast<int>(i)});
    }
    std::sort(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (const Candidate& c : order) {
        if (c.distance > bestD) break;
        searchBlock(p, blocks_[static_cast<size_t>(c.block)], best, bestD);
    }
    return best;
}

}  // namespace bf
