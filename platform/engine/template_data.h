#pragma once
// The data behind a Template (engine-internal; keeps JSON out of headers).
#include <nlohmann/json.hpp>

#include "platform/engine/templates.h"

namespace bf {
struct Template::Data {
    nlohmann::json tree;
};
}  // namespace bf
