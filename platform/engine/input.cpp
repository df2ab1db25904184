/*
 * Turns raw key, button, pointer and finger events into the state a frame reads. The feeding
 * methods update what is held and raise per-frame flags, which stay up until beginFrame clears
 * them, so it must run once after each frame and before new events arrive. A snapshot copies the
 * whole state out, and restore puts it back.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace bf {

// A name never fed reads as up, and asking does not add it to the map.
bool Input::key(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.down;
}

bool Input::keyPressed(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.pressed;
}

bool Input::keyReleased(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second.released;
}

float Input::axis(std::string_view name) const {
    if (name == "Mouse X") return motion_.x * 0.1f;
    if (name == "Mouse Y") return motion_.y * 0.1f;
    if (name == "Mouse ScrollWheel") return scroll_ * 0.1f;
    return 0;
}

void Input::beginFrame() {
    for (auto& [k, s] : keys_) s.pressed = s.released = false;
    for (auto& s : buttons_) s.pressed = s.released = false;
    motion_ = {0, 0};
    scroll_ = 0;
    // Fingers that ended were visible for one frame and go now; the rest stop counting as new.
    std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
    for (Finger& f : fingers_) f.began = false;
}

void Input::setFinger(long id, Vec2 position, bool down) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
    if (it == fingers_.end()) {
        // A release for a finger that is not listed is ignored.
        if (!down) return;
        fingers_.push_back({id, position, true, false});
        return;
    }
    it->position = position;
    if (!down) it->ended = true;
}

// Flags rise only on a change, so a repeated down adds no second press. A key tapped between two
// frames ends with down false but pressed and released both true, so the tap is not lost.
void Input::set(State& s, bool down) {
    if (down && !s.down) s.pressed = true;
    if (!down && s.down) s.released = true;
    s.down = down;
}

void Input::setKey(const std::string& name, bool down) { set(keys_[name], down); }

void Input::setButton(PointerButton b, bool down) { set(buttons_[idx(b)], down); }

void Input::setPointer(Vec2 p) {
    // Adds up over several events: going from x = 100 to 110 to 105 leaves a motion of 5.
    motion_ = motion_ + (p - pointer_);
    pointer_ = p;
}

void Input::releaseAll() {
    for (Finger& f : fingers_) f.ended = true;
    // Goes through set, so that held keys report a release while those already up report nothing.
    for (auto& [k, s] : keys_) set(s, false);
    for (auto& s : buttons_) set(s, false);
}

// Gives what beginFrame would leave behind. Motion and scroll are not copied and stay at zero.
InputSnapshot InputSnapshot::idle() const {
    InputSnapshot n;
    for (const auto& [k, f] : keys)
        if (f[0]) n.keys[k] = {true, false, false};
    for (size_t i = 0; i < buttons.size(); ++i) n.buttons[i] = {buttons[i][0], false, false};
    n.pointer = pointer;
    n.touches = touches;
    for (const auto& f : fingers)
        if (!f.ended) n.fingers.push_back({f.id, f.position, false, false});
    return n;
}

// The map keeps an entry for a key once it is fed; skipping idle ones lets equal input compare
// equal whatever was pressed earlier.
InputSnapshot Input::snapshot() const {
    InputSnapshot s;
    for (const auto& [k, st] : keys_)
        if (st.down || st.pressed || st.released) s.keys[k] = {st.down, st.pressed, st.released};
    for (size_t i = 0; i < 3; ++i) s.buttons[i] = {buttons_[i].down, buttons_[i].pressed, buttons_[i].released};
    s.pointer = pointer_;
    s.motion = motion_;
    s.scroll = scroll_;
    s.touches = touches_;
    for (const Finger& f : fingers_) s.fingers.push_back({f.id, f.position, f.began, f.ended});
    return s;
}

void Input::restore(const InputSnapshot& s) {
    // Cleared first, so keys absent from the snapshot read as up.
    keys_.clear();
    for (const auto& [k, f] : s.keys) keys_[k] = State{f[0], f[1], f[2]};
    for (size_t i = 0; i < 3; ++i) buttons_[i] = State{s.buttons[i][0], s.buttons[i][1], s.buttons[i][2]};
    pointer_ = s.pointer;
    motion_ = s.motion;
    scroll_ = s.scroll;
    touches_ = s.touches;
    fingers_.clear();
    for (const auto& f : s.fingers) fingers_.push_back({f.id, f.position, f.began, f.ended});
}

}  // namespace bf
