#pragma once
// Behaviour types by name, so that data can name them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"

namespace bf {

class Registry {
public:
    using Factory = std::function<std::unique_ptr<Behaviour>()>;
    template <class T>
    void add() {
        factories_[T::kTypeName] = [] { return std::make_unique<T>(); };
    }
    std::unique_ptr<Behaviour> make(const std::string& type) const;
    bool has(const std::string& type) const { return factories_.count(type) != 0; }
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory> factories_;
};

// The engine's own components (colliders, agents, cameras, UI elements...).
void registerEngineComponents(Registry& r);
// Set by the game so that every Engine knows its behaviours.
void setGameRegistration(void (*fn)(Registry&));
void applyGameRegistration(Registry& r);

}  // namespace bf
