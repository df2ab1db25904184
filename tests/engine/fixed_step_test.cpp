// The fixed simulation step: how many steps a drawn frame runs and which
// step sees the input that came before it.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/fixed_step.h"
#include "platform/engine/input.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Notes, per step, the step's length and whether it saw the press.
struct StepLog : Behaviour {
    BF_BEHAVIOUR(StepLog)
    std::vector<float> dts;
    std::vector<bool> pressed, held;
    void update() override {
        dts.push_back(engine().time().unscaledDeltaTime);
        pressed.push_back(engine().input().buttonPressed(PointerButton::Primary));
        held.push_back(engine().input().button(PointerButton::Primary));
    }
};

struct FixedStep : ::testing::Test {
    test::World w;
    StepLog* log = nullptr;
    FixedStepLoop loop{w.engine(), 1.0 / 60.0};
    void SetUp() override {
        GameObject* o = w.object("log");
        log = o->add<StepLog>();
        w.wake(o);
    }
};

TEST_F(FixedStep, ASlowFrameRunsTwoStepsAndOnlyTheFirstSeesThePress) {
    w.engine().deviceInput().setButton(PointerButton::Primary, true);
    EXPECT_EQ(loop.advance(2.0 / 60.0), 2);
    ASSERT_EQ(log->dts.size(), 2u);
    for (float dt : log->dts) EXPECT_FLOAT_EQ(dt, 1.0f / 60.0f);
    EXPECT_EQ(log->pressed, (std::vector<bool>{true, false}));
    EXPECT_EQ(log->held, (std::vector<bool>{true, true}));
}

TEST_F(FixedStep, InputOfAFrameWithNoStepLandsInTheNextStep) {
    EXPECT_EQ(loop.advance(0.4 / 60.0), 0);
    w.engine().deviceInput().setButton(PointerButton::Primary, true);
    EXPECT_EQ(loop.advance(0.4 / 60.0), 0);
    EXPECT_TRUE(log->pressed.empty());
    EXPECT_EQ(loop.advance(0.4 / 60.0), 1);  // 1.2 steps owed: one runs, the rest waits
    EXPECT_EQ(log->pressed, (std::vector<bool>{true}));
    EXPECT_EQ(loop.advance(0.8 / 60.0), 1);
    EXPECT_EQ(log->pressed, (std::vector<bool>{true, false}));
}

TEST_F(FixedStep, SixtyFramesOfASixtiethRunSixtyStepsAndAStallIsCapped) {
    int steps = 0;
    for (int i = 0; i < 60; ++i) steps += loop.advance(1.0 / 60.0);
    EXPECT_EQ(steps, 60);
    EXPECT_EQ(loop.advance(5.0), FixedStepLoop::kMaxStepsPerFrame);
    // The stall is dropped, not paid back over the next frames.
    EXPECT_EQ(loop.advance(1.0 / 60.0), 1);
}

}  // namespace
}  // namespace bf
