#pragma once
// A replay: what is needed to run a battle again step for step (scene, seed
// state, step length, screen, the input of every step, the pose of every
// camera, scripted calls) and the state checks to verify it by. Stored as
// JSON; a damaged file or one of another version is refused, never half read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/fields.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"

namespace bf {

struct ReplayCall {
    std::string object, component, op;
    OpArg arg;
};

struct CameraPose {
    Vec3 position;
    Quat rotation;
    bool operator==(const CameraPose&) const = default;
};

// A step that differs from the one before it; steps with no entry read the
// previous entry's idle input and keep the cameras where they were.
struct ReplayStep {
    long step = 0;
    std::optional<InputSnapshot> input;
    std::vector<CameraPose> cameras;  // every camera, in scene order; empty: unchanged
    std::vector<ReplayCall> calls;    // run after the input is set
    std::optional<double> dt;         // when this step's length differs from the replay's
};

struct StateCheck {
    long step = 0;     // checked after this step (counted from 0)
    uint64_t hash = 0;
};

struct Replay {
    static constexpr int kFormat = 1;
    std::string version;            // the game's version that recorded it
    int scene = -1;                 // build index
    std::array<uint64_t, 4> random{};  // generator state when the scene loaded
    double stepSeconds = 1.0 / 60.0;
    int width = 1280, height = 720;
    bool touch = false;
    bool ads = true;                // advertisements enabled
    float timeScale = 1;            // the time scale when the scene loaded
    long steps = 0;                 // steps recorded
    std::string result;             // "victory", "defeat", ...; empty if unfinished
    std::vector<ReplayStep> inputs;
    std::vector<StateCheck> checks;
};

// Parses a replay from its bytes. On any problem (not JSON, a missing or
// wrong field, another format or game version, steps out of order) returns
// nothing with `error` set to one line. Never throws.
std::optional<Replay> parseReplay(std::string_view bytes, std::string& error, std::string_view gameVersion);
std::string replayText(const Replay& replay);

// Reads and parses a file; the error names the file.
std::optional<Replay> loadReplay(const std::string& path, std::string& error, std::string_view gameVersion);

// Writes beside the target and renames over it, so a crash leaves either the
// old file or the whole new one.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Removes all but the newest `keep` replay files ("*.replay") of a directory.
void keepNewestReplays(const std::string& dir, size_t keep);

}  // namespace bf
