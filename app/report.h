#pragma once
// The run report: what a headless (or windowed) run ended with, as JSON, so
// that tests and scripts can check a whole battle from outside.
#include <nlohmann/json.hpp>

namespace bf {

class Engine;

nlohmann::json runReport(Engine& engine, long frames, double seconds);

}  // namespace bf
