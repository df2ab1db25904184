/*
 * Keeps one process-wide list of named values, filled through declare, so that a single call can
 * reset them all and each can be read as JSON text.
 */
#include "platform/engine/process_values.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/game_object.h"

namespace bf::values {

namespace {
// Built on first use, so declare can run from another file's static initialiser.
std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}
}  // namespace

void declare(Entry e) {
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& x) { return x.name == e.name; });
    // Declaring a name twice replaces the entry in its place.
    if (it != list.end()) *it = std::move(e);
    else list.push_back(std::move(e));
}

void resetAll() {
    for (auto& e : entries()) e.reset();
}

const std::vector<Entry>& all() { return entries(); }

std::string toJson(int v) { return std::to_string(v); }
std::string toJson(float v) { return nlohmann::json(v).dump(); }
std::string toJson(bool v) { return v ? "true" : "false"; }
std::string toJson(const ObjectRef& v) {
    GameObject* o = v.get();
    return o ? nlohmann::json(o->name()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "null";
}

}  // namespace bf::values
