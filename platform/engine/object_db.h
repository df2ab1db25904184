#pragma once
// Process-wide slot table behind ObjectRef: a slot's generation grows each
// time it is reused, so a stale handle resolves to nothing.
#include <cstdint>
#include <vector>

namespace bf {
class GameObject;
namespace objectdb {
namespace detail {
struct Slot {
    GameObject* obj = nullptr;
    uint32_t generation = 1;
};
// Read in line: handles are resolved many times a frame for every unit.
extern std::vector<Slot> slots;  // slot 0 is never used
}  // namespace detail

uint32_t add(GameObject* obj);
void release(uint32_t slot);
inline uint32_t generation(uint32_t slot) {
    return slot < detail::slots.size() && detail::slots[slot].obj ? detail::slots[slot].generation : 0;
}
inline GameObject* resolve(uint32_t slot, uint32_t gen) {
    if (slot >= detail::slots.size()) return nullptr;
    const detail::Slot& s = detail::slots[slot];
    return s.generation == gen ? s.obj : nullptr;
}
// Stops resolving a slot before the object is deleted (removal took effect).
void retire(uint32_t slot);
}  // namespace objectdb
}  // namespace bf
