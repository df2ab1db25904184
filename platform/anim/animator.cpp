#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace bf {

namespace {

// What a clip of no length plays at: fast, but never a division by zero.
constexpr float kMinLength = 0.001f;

// A clip that lasts a whole number of frames must complete on its last one,
// though float frame times add up a hair short. Well above float rounding,
// far below anything a player could see.
constexpr double kCycleSnap = 1e-6;

const std::string kNoState;

}  // namespace

void AnimatorState::fields(Fields& f) {
    f.field("name", name);
    f.field("length", length);
    f.field("when", when);
    f.field("loop", loop);
    f.field("speed", speed);
}

void Animator::fields(Fields& f) {
    f.field("parameters", parameters);
    f.records("states", states);
}

void Animator::awake() {
    prepare();
    if (states.empty())
        log::once("animator-empty:" + gameObject().name(), "Animator on '{}' has no states", gameObject().name());
}

void Animator::prepare() {
    // Parameters dropped from the list read false if they come back.
    const size_t keep = std::min(parameters.size(), size_t{64});
    bits_ &= keep == 64 ? ~uint64_t{0} : (uint64_t{1} << keep) - 1;
    moreValues_.resize(parameters.size() > 64 ? parameters.size() - 64 : 0, 0);
    whenIndex_.assign(states.size(), kDefault);
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string& when = states[i].when;
        if (when.empty()) continue;
        int p = parameterIndex(when);
        whenIndex_[i] = p >= 0 ? p : kUnknown;
        if (p < 0)
            log::once("animator-when:" + gameObject().name() + ":" + states[i].name,
                      "Animator on '{}': state '{}' waits for parameter '{}', which it does not have",
                      gameObject().name(), states[i].name, when);
    }
    if (current_ >= static_cast<int>(states.size())) {
        current_ = -1;
        normalized_ = 0;
    } else if (current_ >= 0) {
        // The same place may hold another state now: go on with its clip.
        const AnimatorState& s = states[static_cast<size_t>(current_)];
        speed_ = speedOf(s);
        length_ = lengthOf(s);
        loop_ = s.loop;
    }
    preparedParams_ = parameters.size();
    preparedStates_ = states.size();
    repick_ = true;
}

int Animator::parameterIndex(const std::string& name) const {
    auto it = std::find(parameters.begin(), parameters.end(), name);
    return it == parameters.end() ? -1 : static_cast<int>(it - parameters.begin());
}

void Animator::reportUnknown(const std::string& name) const {
    const std::string& object = gameObject().name();
    log::once("animator-param:" + object + ":" + name, "Animator on '{}' has no parameter '{}'", object, name);
}

bool Animator::hasParameter(const std::string& name) const { return parameterIndex(name) >= 0; }

void Animator::setBool(const std::string& name, bool on) {
    if (!prepared()) prepare();
    int p = parameterIndex(name);
    if (p < 0) {
        reportUnknown(name);
        return;
    }
    const size_t i = static_cast<size_t>(p);
    if (value(i) == on) return;
    if (i < 64) bits_ ^= uint64_t{1} << i;
    else moreValues_[i - 64] = on ? 1 : 0;
    repick_ = true;
}

bool Animator::getBool(const std::string& name) const {
    int p = parameterIndex(name);
    if (p < 0) {
        reportUnknown(name);
        return false;
    }
    return value(static_cast<size_t>(p));
}

int Animator::pickState() const {
    if (states.empty()) return -1;
    int fallback = -1;
    for (size_t i = 0; i < states.size(); ++i) {
        int w = whenIndex_[i];
        if (w >= 0 && value(static_cast<size_t>(w))) return static_cast<int>(i);
        if (w == kDefault && fallback < 0) fallback = static_cast<int>(i);
    }
    return fallback >= 0 ? fallback : 0;
}

int Animator::currentStateIndex() const {
    if (current_ >= 0 && current_ < static_cast<int>(states.size())) return current_;
    // Before the first update: the state every parameter at false selects.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].when.empty()) return static_cast<int>(i);
    return states.empty() ? -1 : 0;
}

const std::string& Animator::currentState() const {
    int i = currentStateIndex();
    return i >= 0 ? states[static_cast<size_t>(i)].name : kNoState;
}

float Animator::currentStateLength() const {
    int i = currentStateIndex();
    return i >= 0 ? lengthOf(states[static_cast<size_t>(i)]) : 0.0f;
}

float Animator::lengthOf(const AnimatorState& s) const {
    if (std::isfinite(s.length) && s.length > 0) return s.length;
    log::once("animator-length:" + gameObject().name() + ":" + s.name,
              "Animator on '{}': state '{}' has length {}; playing it as {} s", gameObject().name(), s.name,
              s.length, kMinLength);
    return kMinLength;
}

float Animator::speedOf(const AnimatorState& s) const {
    if (std::isfinite(s.speed) && s.speed >= 0) return s.speed;
    log::once("animator-speed:" + gameObject().name() + ":" + s.name,
              "Animator on '{}': state '{}' has speed {}; holding it still", gameObject().name(), s.name, s.speed);
    return 0;
}

// Checks the state's clip once, on entering it: a bad length or speed is
// logged then, and the frames that follow only step.
void Animator::enter(int state) {
    current_ = state;
    normalized_ = 0;
    const AnimatorState& s = states[static_cast<size_t>(state)];
    speed_ = speedOf(s);
    length_ = lengthOf(s);
    loop_ = s.loop;
}

void Animator::update() {
    if (!prepared()) prepare();
    if (repick_) {
        // The pick follows the parameters alone: while none changed it stays.
        repick_ = false;
        const int next = pickState();
        if (next < 0) return;
        if (next != current_) enter(next);
    } else if (current_ < 0) {
        return;
    }
    double step = static_cast<double>(engine().time().deltaTime) * speed_ / length_;
    if (!(step > 0)) return;
    double t = normalized_ + step;
    double whole = std::ceil(t);
    if (whole - t < kCycleSnap * std::max(1.0, whole)) t = whole;  // only ever forward
    normalized_ = loop_ ? t : std::min(t, 1.0);
}

}  // namespace bf
