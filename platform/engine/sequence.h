#pragma once
// Timed sequences: C++20 coroutines that wait in scaled game time.
//
//   Sequence levelFail() {
//       co_await wait(2.0f);      // scaled: a time scale of 0 holds it
//       ...
//   }
//   startSequence(levelFail());   // runs at once up to its first wait
//
// The scene's scheduler resumes them between the per-frame steps and
// physics. A sequence ends with its object's removal, or with the scene.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/object_ref.h"

namespace bf {

class Scheduler;

class Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        ObjectRef owner;
        Sequence get_return_object() { return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();
    Handle release() { Handle h = h_; h_ = {}; return h; }

private:
    Handle h_{};
};

// What a sequence waits for.
struct WaitFor {
    enum class Clock { Scaled, Unscaled, Frame } clock;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitFor wait(double seconds) { return {WaitFor::Clock::Scaled, seconds}; }
inline WaitFor waitUnscaled(double seconds) { return {WaitFor::Clock::Unscaled, seconds}; }
inline WaitFor nextFrame() { return {WaitFor::Clock::Frame, 0}; }

class Scheduler {
public:
    ~Scheduler();
    // Takes the sequence, binds it to its owner and runs it to its first wait.
    void start(Sequence seq, ObjectRef owner);
    // Repeating timer: first call after `delay`, then every `interval`.
    // A timer with unscaled set runs in real time (menus under a paused game).
    void repeat(ObjectRef owner, double delay, double interval, std::function<void()> fn, bool unscaled = false);
    // The clocks at the start of a frame, so that waits begun during the
    // frame's steps count from this frame's time, not the last one's.
    void setClock(uint64_t frame, double scaledTime, double unscaledTime) {
        frame_ = frame;
        scaled_ = scaledTime;
        unscaled_ = unscaledTime;
    }
    // Resumes what is due; `frame` is the frame number, times are the clocks now.
    void tick(uint64_t frame, double scaledTime, double unscaledTime);
    // Ends every sequence and timer of an owner (its removal took effect).
    void endOwner(ObjectRef owner);
    void clear();
    size_t pending() const { return waits_.size() + timers_.size(); }

    // Used by WaitFor.
    void suspend(Sequence::Handle h, WaitFor::Clock clock, double seconds);

private:
    struct Wait {
        Sequence::Handle h;
        ObjectRef owner;
        WaitFor::Clock clock;
        double due;
        uint64_t afterFrame;
    };
    struct Timer {
        ObjectRef owner;
        double due;
        double interval;
        bool unscaled;
        std::function<void()> fn;
        bool ended = false;
    };
    void resume(Sequence::Handle h);

    std::vector<Wait> waits_;
    std::vector<Timer> timers_;
    uint64_t frame_ = 0;
    double scaled_ = 0, unscaled_ = 0;
    bool ticking_ = false;
};

}  // namespace bf
