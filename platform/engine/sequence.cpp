#include "platform/engine/sequence.h"

#include <cassert>
#include <exception>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace bf {

// Waits compare against clocks summed from frame times; allow for rounding
// so that a 5-second wait at 0.02 s per frame ends on frame 250, not 251.
static constexpr double kTimeEpsilon = 1e-6;

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error("timed sequence ended by an exception: {}", e.what());
    } catch (...) {
        log::error("timed sequence ended by an unknown exception");
    }
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (h_) h_.destroy();
}

void WaitFor::await_suspend(Sequence::Handle h) const {
    Scheduler* s = h.promise().scheduler;
    assert(s && "a timed sequence must be started through startSequence");
    s->suspend(h, clock, seconds);
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::start(Sequence seq, ObjectRef owner) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    h.promise().scheduler = this;
    h.promise().owner = owner;
    resume(h);
}

void Scheduler::resume(Sequence::Handle h) {
    h.resume();
    if (h.done()) h.destroy();
}

void Scheduler::suspend(Sequence::Handle h, WaitFor::Clock clock, double seconds) {
    double base = clock == WaitFor::Clock::Unscaled ? unscaled_ : scaled_;
    // A timed wait begun during the frame's steps may end at this frame's
    // tick; one begun in the tick itself, or a wait for the next frame, waits
    // for the next tick.
    uint64_t after = (clock == WaitFor::Clock::Frame || ticking_ || frame_ == 0) ? frame_ : frame_ - 1;
    waits_.push_back({h, h.promise().owner, clock, base + seconds, after});
}

void Scheduler::repeat(ObjectRef owner, double delay, double interval, std::function<void()> fn, bool unscaled) {
    double base = unscaled ? unscaled_ : scaled_;
    timers_.push_back({owner, base + delay, interval, unscaled, std::move(fn)});
}

void Scheduler::tick(uint64_t frame, double scaledTime, double unscaledTime) {
    frame_ = frame;
    scaled_ = scaledTime;
    unscaled_ = unscaledTime;
    ticking_ = true;
    // Only what was waiting when the tick began is looked at: a sequence that
    // waits again, or one started meanwhile, is looked at next frame.
    std::vector<Wait> due;
    size_t keep = 0;
    for (size_t i = 0; i < waits_.size(); ++i) {
        Wait& w = waits_[i];
        double now = w.clock == WaitFor::Clock::Unscaled ? unscaled_ : scaled_;
        bool ready = w.afterFrame < frame_ &&
                     (w.clock == WaitFor::Clock::Frame || now + kTimeEpsilon >= w.due);
        if (ready)
            due.push_back(w);
        else
            waits_[keep++] = w;
    }
    waits_.resize(keep);
    for (Wait& w : due) {
        if (w.owner.generation != 0 && !w.owner.live()) {
            w.h.destroy();
            continue;
        }
        resume(w.h);
    }
    size_t n = timers_.size();
    for (size_t i = 0; i < n; ++i) {
        // fn may start new timers and so grow the vector: index, don't hold a reference.
        if (timers_[i].ended) continue;
        if (timers_[i].owner.generation != 0 && !timers_[i].owner.live()) {
            timers_[i].ended = true;
            continue;
        }
        double now = timers_[i].unscaled ? unscaled_ : scaled_;
        if (now + kTimeEpsilon < timers_[i].due) continue;
        timers_[i].due += timers_[i].interval > 0 ? timers_[i].interval : 0;
        if (timers_[i].interval <= 0) timers_[i].ended = true;
        auto fn = timers_[i].fn;
        fn();
    }
    std::erase_if(timers_, [](const Timer& t) { return t.ended; });
    ticking_ = false;
}

void Scheduler::endOwner(ObjectRef owner) {
    std::erase_if(waits_, [&](Wait& w) {
        if (w.owner == owner) {
            w.h.destroy();
            return true;
        }
        return false;
    });
    for (Timer& t : timers_)
        if (t.owner == owner) t.ended = true;
    if (!ticking_) std::erase_if(timers_, [](const Timer& t) { return t.ended; });
}

void Scheduler::clear() {
    for (Wait& w : waits_) w.h.destroy();
    waits_.clear();
    timers_.clear();
}

}  // namespace bf
