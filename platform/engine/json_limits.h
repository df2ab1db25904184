#pragma once
// Limits on what a data file may hold, checked when it is read. Reading JSON
// is iterative, but copying, comparing and writing it recurse, so a value
// nested deeper than this is refused before anything copies it.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

namespace bf {

constexpr size_t kMaxJsonDepth = 256;

// True when `j` nests no deeper than `limit` arrays and objects. Walks with
// its own stack, so any depth is safe to ask about.
inline bool jsonDepthWithin(const nlohmann::json& j, size_t limit = kMaxJsonDepth) {
    std::vector<std::pair<const nlohmann::json*, size_t>> stack{{&j, 0}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > limit) return false;
        for (const auto& c : *v) stack.push_back({&c, depth + 1});
    }
    return true;
}

}  // namespace bf
