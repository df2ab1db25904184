/*
 * Hands table slots to objects and takes them back, reusing the most recently freed slot first.
 */
#include "platform/engine/object_db.h"

#include <vector>

namespace bf::objectdb {

std::vector<detail::Slot> detail::slots(1);

namespace {
using detail::slots;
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
    // An already empty slot returns early, so it cannot enter freeSlots twice.
    if (slot == 0 || slot >= slots.size() || !slots[slot].obj) return;
    slots[slot].obj = nullptr;
    // Wraparound skips 0, which handles use for "no object".
    if (++slots[slot].generation == 0) slots[slot].generation = 1;
    freeSlots.push_back(slot);
}

void release(uint32_t slot) { retire(slot); }

}  // namespace bf::objectdb
