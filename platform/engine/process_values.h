#pragma once
// Process-wide values: class-level fields that outlive a scene. Each owner
// declares its values once (name "Class.field", a reference and the initial
// value), so that tests reset them all through one call and the run report
// lists them.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object_ref.h"

namespace bf::values {

struct Entry {
    std::string name;
    std::function<std::string()> json;  // current value as JSON text
    std::function<void()> reset;
};

void declare(Entry e);

template <class T>
void declare(const std::string& name, T& ref, T initial);

// Back to the initial values, all of them.
void resetAll();
const std::vector<Entry>& all();

std::string toJson(int v);
std::string toJson(float v);
std::string toJson(bool v);
std::string toJson(const ObjectRef& v);

template <class T>
void declare(const std::string& name, T& ref, T initial) {
    T* p = &ref;
    declare(Entry{name, [p] { return toJson(*p); }, [p, initial] { *p = initial; }});
}

}  // namespace bf::values
