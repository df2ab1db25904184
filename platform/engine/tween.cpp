/*
 * Animates the x and y scale of objects over time. scaleTo() records a tween, and update()
 * advances each one, drops those whose object is gone, and sends the finished ones' messages at
 * the end.
 */
#include "platform/engine/tween.h"

#include <cmath>

#include "platform/engine/game_object.h"

namespace bf {

float ease(Ease e, float t) {
    // Beyond 1 the base of pow below would be negative and give NaN.
    t = clampf(t, 0, 1);
    if (e == Ease::Linear) return t;
    // A spring that overshoots, rings a little and settles at 1.
    return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) * (1.0f + 1.2f * (1.0f - t));
}

void Tweens::scaleTo(GameObject* obj, Vec2 to, float seconds, Ease e, ObjectRef callTarget, std::string op) {
    if (!obj) return;
    ObjectRef ref(obj);
    // One tween per object: the replaced one never sends its message, and the new one starts from
    // the scale reached so far.
    std::erase_if(tweens_, [&](const Tween& t) { return t.obj == ref; });
    Vec3 s = obj->localScale();
    tweens_.push_back({ref, {s.x, s.y}, to, seconds, 0, e, callTarget, std::move(op)});
}

void Tweens::update(float dt) {
    std::vector<Tween> done;
    for (size_t i = 0; i < tweens_.size();) {
        Tween& t = tweens_[i];
        GameObject* o = t.obj.get();
        if (!o) {
            tweens_.erase(tweens_.begin() + static_cast<long>(i));
            continue;
        }
        t.elapsed += dt;
        // A duration of 0 or less finishes at the first update.
        float k = t.duration > 0 ? t.elapsed / t.duration : 1;
        float p = k >= 1 ? 1 : ease(t.ease, k);
        Vec3 s = o->localScale();
        o->setLocalScale({t.from.x + (t.to.x - t.from.x) * p, t.from.y + (t.to.y - t.from.y) * p, s.z});
        if (k >= 1) {
            done.push_back(t);
            tweens_.erase(tweens_.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    // Callbacks after the walk: they may start new tweens.
    for (Tween& t : done)
        if (!t.op.empty())
            if (GameObject* target = t.callTarget.get()) target->sendMessage(t.op);
}

}  // namespace bf
