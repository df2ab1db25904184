#pragma once
// The input state the game reads each frame. Backends (window, script) feed
// it between frames; "pressed" and "released" mean since the last frame.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

enum class PointerButton { Primary = 0, Secondary = 1, Middle = 2 };

// Everything one frame reads from the input, so a frame's input can be
// recorded and given back exactly (replays). Keys with no flag set are left out.
struct InputSnapshot {
    using Flags = std::array<bool, 3>;  // down, pressed, released
    std::map<std::string, Flags, std::less<>> keys;
    std::array<Flags, 3> buttons{};
    Vec2 pointer{0, 0};
    Vec2 motion{0, 0};
    float scroll = 0;
    int touches = 0;
    struct Finger {
        long id = 0;
        Vec2 position;
        bool began = false, ended = false;
        bool operator==(const Finger&) const = default;
    };
    std::vector<Finger> fingers;
    bool operator==(const InputSnapshot&) const = default;
    // What the next frame reads when nothing new arrives: held keys and
    // buttons stay down, the per-frame flags and motion are gone.
    InputSnapshot idle() const;
};

class Input {
public:
    // Keys by name: "a", "d", "w", "s", "x", "z", "c", "space", "escape", ...
    bool key(std::string_view name) const;
    bool keyPressed(std::string_view name) const;
    bool keyReleased(std::string_view name) const;
    bool button(PointerButton b) const { return buttons_[idx(b)].down; }
    bool buttonPressed(PointerButton b) const { return buttons_[idx(b)].pressed; }
    bool buttonReleased(PointerButton b) const { return buttons_[idx(b)].released; }
    // Pixels, origin at the bottom left of the screen.
    Vec2 pointer() const { return pointer_; }
    // "Mouse X", "Mouse Y" (pointer motion this frame, 0.1 per pixel) and
    // "Mouse ScrollWheel" (0.1 per wheel notch, positive away from the player).
    float axis(std::string_view name) const;
    int touchCount() const { return touches_; }
    // Fingers on a touch screen, each with its own position (pixels, origin
    // bottom left); "began" and "ended" mean since the last frame. An ended
    // finger stays listed until the next frame.
    struct Finger {
        long id = 0;
        Vec2 position;
        bool began = false, ended = false;
    };
    const std::vector<Finger>& fingers() const { return fingers_; }

    // Feeding, between frames.
    void beginFrame();  // clears the per-frame flags and axes
    void setKey(const std::string& name, bool down);
    void setButton(PointerButton b, bool down);
    void setPointer(Vec2 p);  // motion counts toward the mouse axes
    void addScroll(float notches) { scroll_ += notches; }
    void setTouchCount(int n) { touches_ = n; }
    void setFinger(long id, Vec2 position, bool down);
    void releaseAll();

    InputSnapshot snapshot() const;
    void restore(const InputSnapshot& s);

private:
    struct State {
        bool down = false, pressed = false, released = false;
    };
    static int idx(PointerButton b) { return static_cast<int>(b); }
    void set(State& s, bool down);

    std::map<std::string, State, std::less<>> keys_;
    State buttons_[3];
    Vec2 pointer_{0, 0};
    Vec2 motion_{0, 0};
    float scroll_ = 0;
    int touches_ = 0;
    std::vector<Finger> fingers_;
};

}  // namespace bf
