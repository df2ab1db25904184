#pragma once
// Process-wide slot table behind ObjectRef: a slot's generation grows each
// time it is reused, so a stale handle resolves to nothing.
#include <cstdint>

namespace bf {
class GameObject;
namespace objectdb {
uint32_t add(GameObject* obj);
void release(uint32_t slot);
uint32_t generation(uint32_t slot);
GameObject* resolve(uint32_t slot, uint32_t generation);
// Stops resolving a slot before the object is deleted (removal took effect).
void retire(uint32_t slot);
}  // namespace objectdb
}  // namespace bf
