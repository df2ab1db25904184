#pragma once
// The run report: what a headless (or windowed) run ended with, as JSON, so
// that tests and scripts can check a whole battle from outside.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace bf {

class Engine;

// The battle state hash at every whole second of game time in each scene.
class StateTrace {
public:
    // After each frame: samples once a new whole second of the scene's game
    // time has begun, or a new scene has.
    void afterFrame(Engine& engine, long frame);
    const nlohmann::json& samples() const { return samples_; }

private:
    nlohmann::json samples_ = nlohmann::json::array();
    int scene_ = -1;
    long second_ = -1;
};

// The hash as the report writes it: 16 hex digits.
std::string hashText(uint64_t hash);

// The report as text. Bytes that are not UTF-8 (a damaged asset, a path in
// the log) become U+FFFD instead of failing the whole report.
std::string reportText(const nlohmann::json& report);

nlohmann::json runReport(Engine& engine, long frames, double seconds, const StateTrace* trace = nullptr);

}  // namespace bf
