#pragma once
// The data behind a Template (engine-internal; keeps JSON out of headers).
#include <nlohmann/json.hpp>

#include "platform/engine/templates.h"

#include <memory>

namespace bf {
struct CopyPlan;  // the loader's prepared copy
struct Template::Data {
    nlohmann::json tree;
    // Made at the first copy; stale once the library changes (generation).
    std::shared_ptr<CopyPlan> plan;
};
}  // namespace bf
