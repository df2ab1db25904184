#pragma once
// Tweens of an object's local scale (x, y; z kept) over scaled time, with an
// easing, calling a named operation on an object when done.
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

enum class Ease { Linear, Spring };

float ease(Ease e, float t);  // 0..1 -> progress (Spring overshoots and settles)

class Tweens {
public:
    // A new tween of the same object replaces the running one.
    void scaleTo(GameObject* obj, Vec2 to, float seconds, Ease e, ObjectRef callTarget = {}, std::string op = {});
    void update(float scaledDt);
    void clear() { tweens_.clear(); }
    size_t running() const { return tweens_.size(); }

private:
    struct Tween {
        ObjectRef obj;
        Vec2 from, to;
        float duration, elapsed;
        Ease ease;
        ObjectRef callTarget;
        std::string op;
    };
    std::vector<Tween> tweens_;
};

}  // namespace bf
