#pragma once
// Scripted input: timed pointer, key and UI events fed to the engine between
// frames, so a whole battle can be played headless. The file is checked
// completely before the run starts.
//
//   {"events": [
//     {"at": 0.5, "type": "pointer", "x": 640, "y": 360},         pixels, origin bottom left
//     {"at": 0.6, "type": "press", "button": "primary"},         primary, secondary, middle
//     {"at": 0.7, "type": "release", "button": "primary"},
//     {"at": 1.0, "type": "key_down", "key": "space"},
//     {"at": 1.1, "type": "key_up", "key": "space"},
//     {"at": 1.5, "type": "scroll", "notches": 1},
//     {"at": 1.6, "type": "touch", "count": 1},
//     {"at": 2.0, "type": "click_world", "x": 5, "y": 0, "z": 10},    through the main camera
//     {"at": 2.1, "type": "click_world", "x": 5, "y": 0, "z": 10, "camera": 2},
//                                       through the second shown camera tagged "MainCamera" (split screen)
//     {"at": 3.0, "type": "click_ui", "name": "Play"},                centre of the named element
//     {"at": 3.5, "type": "click_ui", "name": "Watch replay", "camera": 2},
//                                       the one of that name under the second "MainCamera" camera (its HUD)
//     {"at": 4.0, "type": "call", "object": "Manager", "component": "Manager",
//      "op": "Restart", "arg": 3},
//     {"at": 90.0, "type": "load_scene", "index": 4}                at the end of the frame
//   ]}
//
// "at" is in seconds of real (unscaled) time since the start, or use
// "frame": N instead. A click presses on its frame and releases on the next.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/input.h"
#include "platform/engine/math.h"

namespace bf {

class Engine;

struct ScriptEvent {
    enum class Type { Pointer, Press, Release, KeyDown, KeyUp, Scroll, Touch, ClickWorld, ClickUi, Call, LoadScene };
    Type type = Type::Pointer;
    double at = 0;
    std::optional<long> frame;
    int index = 0;                    // load_scene build index
    Vec3 point;                       // pointer (x, y) or world point
    PointerButton button = PointerButton::Primary;
    std::string key, name, component, op;
    nlohmann::json arg;               // call argument: none, int, string or bool
    float amount = 0;                 // scroll notches, touch count
    std::optional<int> camera;        // click_world, click_ui: which "MainCamera" camera, from 1
};

class InputScript {
public:
    // Reads and checks the whole file; false with `error` set on any problem.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& file, std::string& error);

    // Before frame `frame` (counted from 0), at `elapsed` real seconds.
    void apply(Engine& engine, long frame, double elapsed);
    bool finished() const { return next_ >= events_.size() && !releasePending_; }
    const std::vector<ScriptEvent>& events() const { return events_; }

private:
    void run(Engine& engine, const ScriptEvent& e);
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    bool releasePending_ = false;
    PointerButton pendingButton_ = PointerButton::Primary;
};

}  // namespace bf
