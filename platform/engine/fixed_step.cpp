#include "platform/engine/fixed_step.h"

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace bf {

int FixedStepLoop::advance(double realSeconds, const std::function<void()>& beforeStep, int maxSteps) {
    if (!(realSeconds > 0) || !(step_ > 0)) return 0;
    owed_ += realSeconds;
    int n = 0;
    // The small slack keeps 60 frames of 1/60 s from rounding to 59 steps.
    while (owed_ + 1e-9 >= step_ && n < maxSteps) {
        step(beforeStep);
        owed_ -= step_;
        ++n;
    }
    if (n == maxSteps && owed_ > step_) owed_ = 0;
    return n;
}

void FixedStepLoop::step(const std::function<void()>& beforeStep) {
    if (beforeStep) beforeStep();
    engine_.frame(step_);
    // Presses and motion belong to the step that saw them.
    engine_.input().beginFrame();
    ++steps_;
}

}  // namespace bf
