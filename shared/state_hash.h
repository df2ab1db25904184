#pragma once
// A hash of what decides a battle: every unit's position, rotation, lives and
// target, every castle's strength, and the gold. Two runs that hash the same
// every frame took the same decisions; tools and tests compare runs with it.
#include <cstdint>

namespace bf {

class Scene;

uint64_t battleStateHash(Scene& scene);

}  // namespace bf
