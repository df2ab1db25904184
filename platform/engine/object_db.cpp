#include "platform/engine/object_db.h"

#include <vector>

namespace bf::objectdb {

namespace {
struct Slot {
    GameObject* obj = nullptr;
    uint32_t generation = 1;
};
std::vector<Slot> slots(1);  // slot 0 is never used
std::vector<uint32_t> freeSlots;
}  // namespace

uint32_t add(GameObject* obj) {
    uint32_t i;
    if (!freeSlots.empty()) {
        i = freeSlots.back();
        freeSlots.pop_back();
    } else {
        i = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[i].obj = obj;
    return i;
}

void retire(uint32_t slot) {
    if (slot == 0 || slot >= slots.size() || !slots[slot].obj) return;
    slots[slot].obj = nullptr;
    if (++slots[slot].generation == 0) slots[slot].generation = 1;
    freeSlots.push_back(slot);
}

void release(uint32_t slot) { retire(slot); }

uint32_t generation(uint32_t slot) { return slot < slots.size() && slots[slot].obj ? slots[slot].generation : 0; }

GameObject* resolve(uint32_t slot, uint32_t gen) {
    if (slot >= slots.size()) return nullptr;
    const Slot& s = slots[slot];
    return s.generation == gen ? s.obj : nullptr;
}

}  // namespace bf::objectdb
