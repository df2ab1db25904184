/*
 * Steps animators in frames of 0.02 s and checks which state they pick and how far through its
 * clip they are. make() builds an object with the given parameters and states, wakes it and
 * returns its animator; the tests then set parameters, advance with frames() and compare the
 * normalised time with a value worked out from the frame count. A changed parameter shows in the
 * state only after a step, so setBool is followed by frames() before a new state is expected.
 * Messages are counted in the captured log.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/support/world.h"

namespace {

using bf::AnimatorState;

// An empty when marks a default state, which is picked when no state's parameter is true.
AnimatorState state(std::string name, float length = 1, std::string when = {}, bool loop = true) {
    AnimatorState s;
    s.name = std::move(name);
    s.length = length;
    s.when = std::move(when);
    s.loop = loop;
    return s;
}

// A soldier's controller, most urgent state first.
std::vector<AnimatorState> soldierStates() {
    return {
        state("Attack", 0.5f, "attack"),
        state("Run", 0.6f, "run"),
        state("Idle", 0.8f),
        state("Die", 1.0f, "dead", false),
    };
}

class AnimatorTest : public ::testing::Test {
protected:
    // The defaults fit soldierStates(); a test with other states passes its own parameter list
    // where the names matter.
    bf::Animator* make(std::vector<AnimatorState> states,
                       std::vector<std::string> parameters = {"attack", "run", "dead"},
                       const char* name = "Soldier") {
        bf::GameObject* o = world.object(name);
        auto* a = o->add<bf::Animator>();
        a->parameters = std::move(parameters);
        a->states = std::move(states);
        // The object wakes only after both lists are filled, so the animator starts with complete
        // lists. ListsChangedAfterAwakeArePreparedAgain covers later changes.
        world.wake(o);
        return a;
    }
    void frames(int n) { world.step(n, 0.02); }
    // Counts lines, not occurrences. Callers search for names with their quotes, so 'atack' cannot
    // match a longer word.
    static size_t linesContaining(const std::string& text) {
        size_t n = 0;
        for (const auto& l : bf::log::captured())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    bf::test::World world;  // mutes stderr and clears the log
};

// One animator goes through all the cases, so each case also tests the change from the state
// before it. Die is listed last, after Idle: a true parameter beats the default state wherever it
// stands, but Run still beats Die.
TEST_F(AnimatorTest, PicksTheFirstStateWhoseParameterIsTrue) {
    struct Case {
        std::vector<std::string> on;
        const char* state;
    };
    const Case cases[] = {
        {{}, "Idle"},
        {{"run"}, "Run"},
        {{"dead"}, "Die"},
        {{"attack", "run"}, "Attack"},  // list order is priority
        {{"run", "dead"}, "Run"},
        {{"attack", "run", "dead"}, "Attack"},
    };
    bf::Animator* a = make(soldierStates());
    EXPECT_EQ(a->currentState(), "Idle");  // before any update
    for (const Case& c : cases) {
        // All three are cleared first because the animator keeps its values from one case to the
        // next.
        for (const char* p : {"attack", "run", "dead"}) a->setBool(p, false);
        for (const auto& p : c.on) a->setBool(p, true);
        frames(1);
        EXPECT_EQ(a->currentState(), c.state) << "with " << c.on.size() << " parameters on";
    }

    // setBool records; the state follows at the next update.
    a->setBool("attack", false);
    // The last case left all three on, in Attack. With attack off and run on, Attack must hold
    // until the next frame, and then Run wins over the still true dead by list order.
    a->setBool("run", true);
    EXPECT_TRUE(a->getBool("run"));
    EXPECT_EQ(a->currentState(), "Attack");
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
    EXPECT_FLOAT_EQ(a->currentStateLength(), 0.6f);
}

// Neither March nor Charge is a default state, so with both parameters false the first in the list
// plays.
TEST_F(AnimatorTest, WithoutADefaultStateFallsBackToTheFirst) {
    bf::Animator* a = make({state("March", 1, "run"), state("Charge", 1, "attack")});
    frames(1);
    EXPECT_EQ(a->currentState(), "March");
    a->setBool("attack", true);
    frames(1);
    EXPECT_EQ(a->currentState(), "Charge");

    // A state waiting for a parameter that does not exist is never picked,
    // and is not taken for the default state either.
    bf::Animator* b = make({state("Typo", 1, "atack"), state("Idle")}, {"attack"}, "Archer");
    b->setBool("attack", true);
    frames(1);
    EXPECT_EQ(b->currentState(), "Idle");
    // The unknown name must be reported exactly once, quoted as it was written in the state.
    EXPECT_EQ(linesContaining("'atack'"), 1u);
}

// At 0.02 s a frame, Idle's 0.8 s take 40 frames, so 100 frames are 2.0 / 0.8 = 2.5 loops.
TEST_F(AnimatorTest, NormalizedTimeCountsLoops) {
    bf::Animator* a = make(soldierStates());  // Idle: 0.8 s
    int loops = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        frames(1);
        // The floor has no tolerance: a time of 0.99999 on frame 40 would still count 0 loops and
        // move the end to frame 41, which the check below rejects.
        int whole = static_cast<int>(std::floor(a->normalizedTime()));
        if (whole != loops) {
            // A loop completes exactly on frames 40 and 80, not a frame late.
            EXPECT_TRUE(frame == 40 || frame == 80) << "loop ended on frame " << frame;
            loops = whole;
        }
        if (frame == 40) {
            EXPECT_NEAR(a->normalizedTime(), 1.0f, 1e-5f);
        }
        if (frame == 50) {
            // Frame 50 is 1.0 s, or 1.25 loops, so a quarter of the second loop has passed.
            EXPECT_NEAR(a->normalizedTime() - 1.0f, 0.25f, 1e-5f);  // the cycle mark
        }
    }
    EXPECT_EQ(loops, 2);
    EXPECT_NEAR(a->normalizedTime(), 2.5f, 1e-4f);
}

TEST_F(AnimatorTest, SpeedScalesAndANonLoopingStateHoldsAtTheEnd) {
    std::vector<AnimatorState> states = soldierStates();
    // Index 2 is Idle in soldierStates(); reordering that list would change which state is sped
    // up.
    states[2].speed = 2;  // Idle twice as fast: a loop every 0.4 s
    bf::Animator* a = make(states);
    frames(20);
    EXPECT_NEAR(a->normalizedTime(), 1.0f, 1e-5f);

    a->setBool("dead", true);
    frames(30);
    EXPECT_EQ(a->currentState(), "Die");
    // Die has speed 1 and lasts 1.0 s, so 30 frames reach 0.6. The next 40 would make 1.4, but a
    // state that does not loop stops at exactly 1.
    EXPECT_NEAR(a->normalizedTime(), 0.6f, 1e-5f);
    frames(40);
    EXPECT_EQ(a->normalizedTime(), 1.0f);
}

// Time belongs to the current state: it starts from zero on a change of state, and only then.
TEST_F(AnimatorTest, EnteringAnotherStateRestartsItsTime) {
    bf::Animator* a = make(soldierStates());
    frames(10);
    EXPECT_NEAR(a->normalizedTime(), 0.25f, 1e-5f);

    a->setBool("run", true);
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
    EXPECT_NEAR(a->normalizedTime(), 0.02f / 0.6f, 1e-5f);  // reset, then this frame's step
    frames(14);
    // 15 frames in Run are 0.3 s of its 0.6 s.
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-5f);

    // A parameter that does not change the state does not restart it.
    a->setBool("dead", true);
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
    EXPECT_GT(a->normalizedTime(), 0.5f);

    // Back to a state already played: it starts over.
    a->setBool("run", false);
    a->setBool("dead", false);
    frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
    // One frame of Idle is 0.02 / 0.8 = 0.025; the 0.25 reached earlier is not resumed.
    EXPECT_NEAR(a->normalizedTime(), 0.025f, 1e-5f);
}

// A time scale of 0 must leave the time exactly unchanged, hence the comparison without tolerance.
TEST_F(AnimatorTest, FollowsScaledTime) {
    bf::Animator* a = make(soldierStates());
    frames(8);
    const float before = a->normalizedTime();
    world.engine().setTimeScale(0);
    frames(50);
    EXPECT_EQ(a->normalizedTime(), before);
    world.engine().setTimeScale(0.5f);
    frames(8);
    // 8 frames at half speed are 0.08 s, a tenth of Idle's 0.8 s.
    EXPECT_NEAR(a->normalizedTime(), before + 0.1f, 1e-5f);
}

// Covers both ways to stop an animator, the component switched off and its object made inactive;
// in both the time goes on from where it stood.
TEST_F(AnimatorTest, SwitchedOffOrInactiveItStandsStill) {
    bf::Animator* a = make(soldierStates());
    frames(4);
    const float before = a->normalizedTime();
    // Guards the test itself: if time had never advanced, the checks for a standing clock would
    // pass for nothing.
    ASSERT_GT(before, 0.0f);

    a->setEnabled(false);
    a->setBool("run", true);  // recorded, applied once it runs again
    frames(20);
    EXPECT_EQ(a->normalizedTime(), before);
    EXPECT_EQ(a->currentState(), "Idle");

    a->setEnabled(true);
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");

    a->gameObject().setActive(false);
    const float running = a->normalizedTime();
    frames(20);
    EXPECT_EQ(a->normalizedTime(), running);
    a->gameObject().setActive(true);
    frames(1);
    EXPECT_GT(a->normalizedTime(), running);
}

// Setting or reading a name that is not in the list changes nothing: no value is stored, and the
// current state plays on.
TEST_F(AnimatorTest, UnknownParameterIsLoggedOnceAndIgnored) {
    bf::Animator* a = make(soldierStates());
    frames(5);
    const float before = a->normalizedTime();
    for (int i = 0; i < 3; ++i) {
        a->setBool("jump", true);
        EXPECT_FALSE(a->getBool("jump"));
    }
    EXPECT_FALSE(a->hasParameter("jump"));
    EXPECT_TRUE(a->hasParameter("run"));
    // Three writes and three reads of the same unknown name share a single line, which also names
    // the object.
    EXPECT_EQ(linesContaining("'jump'"), 1u);
    EXPECT_EQ(linesContaining("'Soldier'"), 1u);
    frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
    // Time must neither stop nor restart: 5 frames give 0.125, and the sixth makes it 0.15.
    EXPECT_NEAR(a->normalizedTime(), before + 0.025f, 1e-5f);
    for (const char* p : {"attack", "run", "dead"}) EXPECT_FALSE(a->getBool(p));
}

// The normalised time depends on the clip length, so a length of zero, below zero or NaN must be
// replaced by a positive one before it can spoil the time.
TEST_F(AnimatorTest, BadClipLengthIsClampedAndLoggedOnce) {
    for (float bad : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(bad);
        // Each round uses the same state name, so the log is emptied to count only this round's
        // line.
        bf::log::clearCapture();
        bf::Animator* a = make({state("Broken", bad)});
        frames(3);
        EXPECT_GT(a->currentStateLength(), 0.0f);
        EXPECT_TRUE(std::isfinite(a->normalizedTime()));
        EXPECT_GT(a->normalizedTime(), 0.0f);
        EXPECT_EQ(linesContaining("'Broken'"), 1u);
    }
}

// An empty list has an index of -1, an empty name and zero times, and stepping it must not fail.
TEST_F(AnimatorTest, WithoutStatesItIsHarmless) {
    bf::Animator* a = make({});
    frames(3);
    EXPECT_EQ(a->currentState(), "");
    EXPECT_EQ(a->currentStateLength(), 0.0f);
    EXPECT_EQ(a->normalizedTime(), 0.0f);
    EXPECT_EQ(a->currentStateIndex(), -1);
}

// The parameters p0 to p69 have their list positions as ids, so 63 and 64 lie on either side of
// the boundary. Late is listed before Early and wins when both are on.
TEST_F(AnimatorTest, ParameterIdsReadTheSameValuesAsNames) {
    // Past 64 parameters the values live apart from the first ones: both
    // kinds must select states and read back.
    std::vector<std::string> params;
    for (int i = 0; i < 70; ++i) params.push_back("p" + std::to_string(i));
    bf::Animator* a = make({state("Late", 1, "p69"), state("Early", 1, "p3"), state("Idle")}, params);
    const int late = a->parameterId("p69"), early = a->parameterId("p3");
    EXPECT_EQ(late, 69);
    EXPECT_EQ(a->parameterId("nope"), -1);
    // Ids outside 0 to 69 read false, including the -1 that parameterId returns for an unknown
    // name.
    for (int id : {-1, 70, 1000}) EXPECT_FALSE(a->getBool(id)) << id;

    struct Step {
        const char* name;
        bool on;
        const char* state;
    };
    // The steps build on each other: after the second both p3 and p69 are on, so switching p3 off
    // leaves Late playing. No state waits for p63 or p64, so they are only read back.
    const Step steps[] = {{"p3", true, "Early"}, {"p69", true, "Late"}, {"p3", false, "Late"},
                          {"p69", false, "Idle"}, {"p63", true, "Idle"}, {"p64", true, "Idle"}};
    for (const Step& s : steps) {
        a->setBool(s.name, s.on);
        frames(1);
        EXPECT_EQ(a->currentState(), s.state) << s.name << " " << s.on;
        EXPECT_EQ(a->getBool(a->parameterId(s.name)), s.on);
        EXPECT_EQ(a->getBool(s.name), s.on);
    }
    // Reads the values left after all the steps, to show that writing 63 and 64 did not disturb 3
    // and 69.
    EXPECT_FALSE(a->getBool(late));
    EXPECT_FALSE(a->getBool(early));
    EXPECT_TRUE(a->getBool(63));
    EXPECT_TRUE(a->getBool(64));
}

// The lists are public and can change while the animator runs, so it may not rely on indices
// worked out when it woke.
TEST_F(AnimatorTest, ListsChangedAfterAwakeArePreparedAgain) {
    bf::Animator* a = make(soldierStates());
    a->setBool("run", true);
    frames(5);
    ASSERT_EQ(a->currentState(), "Run");

    // A new state in front of the rest: its parameter is picked at once, and
    // the index the animator held now names another state.
    a->parameters.push_back("cheer");
    // The insertion moves Run from index 1 to 2; a kept index of 1 would now mean Attack.
    a->states.insert(a->states.begin(), state("Cheer", 0.4f, "cheer"));
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
    a->setBool("cheer", true);
    frames(1);
    EXPECT_EQ(a->currentState(), "Cheer");
    EXPECT_NEAR(a->normalizedTime(), 0.02f / 0.4f, 1e-5f);

    // A parameter dropped and added back reads false again.
    a->parameters.pop_back();
    a->states.erase(a->states.begin());
    // This frame lets the animator see the list without cheer. The name is then added back and
    // read at once, without another step.
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
    a->parameters.push_back("cheer");
    EXPECT_FALSE(a->getBool("cheer"));
}

}  // namespace
