#pragma once
// A grid over the ground (x, z) of the active objects with one tag, so a
// unit can find its nearest foe without measuring every one of them. Built
// by the scene on demand and rebuilt after anything tagged moves or changes.
//
// Searches only read the grid: several threads may search one grid at once.
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

class GameObject;

class TagGrid {
public:
    // `objects` in scene (creation) order; their index is their order.
    void build(const std::vector<GameObject*>& objects);
    bool empty() const { return objects_.empty(); }
    // Changes with every build, so an answer can be told from a stale one.
    uint64_t version() const { return version_; }
    int size() const { return static_cast<int>(objects_.size()); }
    GameObject* object(int i) const { return objects_[static_cast<size_t>(i)]; }

    // The first object in scene order at most `radius` from p; -1 if none
    // (also for a point that is not finite: it is near nothing).
    int firstWithin(Vec3 p, float radius) const;
    // The nearest object (3D distance), the first in scene order among
    // equals; -1 when there are none.
    int nearest(Vec3 p) const;

private:
    // Cells are grouped in square blocks that know the box their objects
    // fill, so a search for a foe far away skips empty ground block by block.
    struct Block {
        int cx0, cz0, cx1, cz1;  // cells, inclusive
        float minX, minZ, maxX, maxZ;
    };
    int cellX(float x) const;
    int cellZ(float z) const;
    int cellIndex(int cx, int cz) const { return cz * nx_ + cx; }
    float cellDistance(Vec3 p, int cx, int cz) const;  // ground distance from p to a cell
    void visitCell(Vec3 p, int c, int& best, float& bestD) const;
    void searchBlock(Vec3 p, const Block& b, int& best, float& bestD) const;

    std::vector<GameObject*> objects_;  // scene order
    // The objects cell by cell (ascending scene order within a cell):
    // cell c holds items [cellStart_[c], cellStart_[c + 1]).
    std::vector<int> cellStart_;
    std::vector<int> items_;
    std::vector<Vec3> itemPositions_;
    std::vector<Block> blocks_;  // those with objects
    float minX_ = 0, minZ_ = 0, size_ = 1;
    int nx_ = 0, nz_ = 0;
    uint64_t version_ = 0;
};

}  // namespace bf
