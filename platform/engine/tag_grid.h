#pragma once
// A grid over the ground (x, z) of the active objects with one tag, so a
// unit can find its nearest foe without measuring every one of them. Built
// by the scene on demand and rebuilt after anything tagged moves or changes.
#include <vector>

#include "platform/engine/math.h"

namespace bf {

class GameObject;

class TagGrid {
public:
    // `objects` in scene (creation) order; their index is their order.
    void build(const std::vector<GameObject*>& objects);
    bool empty() const { return entries_.empty(); }
    GameObject* object(int i) const { return entries_[static_cast<size_t>(i)].object; }

    // The first object in scene order at most `radius` from p; -1 if none
    // (also for a point that is not finite: it is near nothing).
    int firstWithin(Vec3 p, float radius) const;
    // The nearest object (3D distance), the first in scene order among
    // equals; -1 when there are none.
    int nearest(Vec3 p) const;

private:
    struct Entry {
        GameObject* object;
        Vec3 position;
        int index;
    };
    int cellX(float x) const;
    int cellZ(float z) const;
    const std::vector<int>& cell(int cx, int cz) const { return cells_[static_cast<size_t>(cz * nx_ + cx)]; }
    float cellDistance(Vec3 p, int cx, int cz) const;  // ground distance from p to a cell

    std::vector<Entry> entries_;
    std::vector<std::vector<int>> cells_;  // entry indexes, ascending
    float minX_ = 0, minZ_ = 0, size_ = 1;
    int nx_ = 0, nz_ = 0;
};

}  // namespace bf
