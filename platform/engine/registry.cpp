/*
 * Makes behaviours from type names through stored factories, and holds one process-wide function
 * that adds the game's types; an unknown name gives null.
 */
#include "platform/engine/registry.h"

namespace bf {

std::unique_ptr<Behaviour> Registry::make(const std::string& type) const {
    auto it = factories_.find(type);
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    // Comes out sorted, as the map is ordered.
    for (auto& [k, v] : factories_) out.push_back(k);
    return out;
}

namespace {
void (*gameRegistration)(Registry&) = nullptr;
}

void setGameRegistration(void (*fn)(Registry&)) { gameRegistration = fn; }

void applyGameRegistration(Registry& r) {
    if (gameRegistration) gameRegistration(r);
}

}  // namespace bf
