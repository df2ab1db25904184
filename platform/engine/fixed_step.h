#pragma once
// The simulation runs in steps of one fixed length whatever the drawing
// rate, so that a battle played in the window can be replayed exactly. A
// drawn frame runs the steps its real time is worth; a slow frame runs
// several, a fast one may run none and leave its time for the next.
#include <functional>

namespace bf {

class Engine;

class FixedStepLoop {
public:
    // More steps than this per drawn frame and the game slows down instead of
    // spiralling behind.
    static constexpr int kMaxStepsPerFrame = 8;

    FixedStepLoop(Engine& engine, double stepSeconds) : engine_(engine), step_(stepSeconds) {}

    // A drawn frame after `realSeconds`: runs the steps now due, each exactly
    // one step long. Input fed before the call lands in the first of them
    // (in the next call's first step if none is due); later steps see only
    // what is still held. `beforeStep` runs before each step (scripts).
    int advance(double realSeconds, const std::function<void()>& beforeStep = {}, int maxSteps = kMaxStepsPerFrame);
    // Runs one step at once (fixed-time runs, tests).
    void step(const std::function<void()>& beforeStep = {});

    double stepSeconds() const { return step_; }
    void setStep(double seconds) { step_ = seconds; }
    long steps() const { return steps_; }

private:
    Engine& engine_;
    double step_;
    double owed_ = 0;
    long steps_ = 0;
};

}  // namespace bf
