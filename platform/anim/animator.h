#pragma once
// An animation controller: a small state machine driven by boolean
// parameters. The units' code sets the parameters; the renderer poses the
// procedural meshes from the current state and its normalized time, and the
// ranged troops read that time to know where they are in a shot.
//
// Each update picks the current state: the first state, in list order, whose
// `when` parameter is true, else the first state with an empty `when`, else
// state 0. So list the states by priority, most urgent first.
//
// setBool() only records the value: the state follows at the animator's next
// update, as in other engines' animators. A unit that sets "attack" and reads
// currentState() in the same frame still sees the old state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"

namespace bf {

struct AnimatorState {
    std::string name;
    float length = 1;   // clip length in seconds at speed 1
    std::string when;   // boolean parameter that selects this state; empty: default state
    bool loop = true;   // a state that does not loop holds at normalized time 1
    float speed = 1;
    void fields(Fields& f);
};

class Animator : public Behaviour {
    BF_BEHAVIOUR(Animator)
public:
    void fields(Fields& f) override;
    void awake() override;
    void update() override;

    std::vector<std::string> parameters;  // all false at start
    std::vector<AnimatorState> states;

    // An unknown name is logged once (object and parameter) and does nothing.
    void setBool(const std::string& name, bool value);
    // An unknown name is logged once and reads false.
    bool getBool(const std::string& name) const;
    bool hasParameter(const std::string& name) const;

    // Of the current state: 0 on entering it, 1 after one clip length; the
    // integer part counts completed loops, the fraction is the mark in the cycle.
    float normalizedTime() const { return static_cast<float>(normalized_); }
    // Empty, and length 0, when there are no states.
    const std::string& currentState() const;
    float currentStateLength() const;
    int currentStateIndex() const;

private:
    void prepare();
    bool prepared() const { return preparedParams_ == parameters.size() && preparedStates_ == states.size(); }
    int pickState() const;
    float lengthOf(const AnimatorState& s) const;
    float speedOf(const AnimatorState& s) const;
    int parameterIndex(const std::string& name) const;
    void reportUnknown(const std::string& name) const;

    static constexpr int kDefault = -1;  // empty `when`
    static constexpr int kUnknown = -2;  // `when` names no parameter: never picked
    // Prepared on awake, and again if code changes the lists afterwards.
    std::vector<uint8_t> values_;
    std::vector<int> whenIndex_;  // per state: parameter index, kDefault or kUnknown
    size_t preparedParams_ = SIZE_MAX, preparedStates_ = SIZE_MAX;
    int current_ = -1;       // -1 until the first update
    double normalized_ = 0;  // double: a long battle's loop count must not eat the fraction
};

}  // namespace bf
