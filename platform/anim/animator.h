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
private:
    // What every frame's update reads, first, so that it shares the
    // behaviour's first cache lines; the lists and tables are read only when
    // a parameter changes or a state is entered.
    double normalized_ = 0;  // double: a long battle's loop count must not eat the fraction
    float speed_ = 0, length_ = 1;  // of the current state, as checked on entering it
    int current_ = -1;              // -1 until the first update
    bool loop_ = true;
    bool repick_ = true;  // a parameter or the lists changed since the last pick
    uint64_t bits_ = 0;   // the first 64 parameters' values

public:
    void fields(Fields& f) override;
    void awake() override;
    void update() override;

    // Read on awake, and again when code changes the lists' sizes: a state
    // edited in place afterwards keeps its old length and speed.
    std::vector<std::string> parameters;  // all false at start
    std::vector<AnimatorState> states;

    // An unknown name is logged once (object and parameter) and does nothing.
    void setBool(const std::string& name, bool value);
    // An unknown name is logged once and reads false.
    bool getBool(const std::string& name) const;
    bool hasParameter(const std::string& name) const;
    // For code that reads a parameter every frame: its place in `parameters`
    // (-1 if there is none), looked up once. A place out of the list reads false.
    int parameterId(const std::string& name) const { return parameterIndex(name); }
    bool getBool(int id) const {
        return id >= 0 && static_cast<size_t>(id) < parameters.size() && value(static_cast<size_t>(id));
    }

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
    void enter(int state);
    float lengthOf(const AnimatorState& s) const;
    float speedOf(const AnimatorState& s) const;
    int parameterIndex(const std::string& name) const;
    void reportUnknown(const std::string& name) const;
    bool value(size_t p) const {
        return p < 64 ? ((bits_ >> p) & 1) != 0 : p - 64 < moreValues_.size() && moreValues_[p - 64] != 0;
    }

    static constexpr int kDefault = -1;  // empty `when`
    static constexpr int kUnknown = -2;  // `when` names no parameter: never picked
    std::vector<uint8_t> moreValues_;  // parameters past the 64th
    std::vector<int> whenIndex_;       // per state: parameter index, kDefault or kUnknown
    size_t preparedParams_ = SIZE_MAX, preparedStates_ = SIZE_MAX;
};

}  // namespace bf
