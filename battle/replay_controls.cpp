#include "battle/replay_controls.h"

#include <cstdio>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/replays.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace bf {

namespace {

void setActive(ObjectRef& r, bool on) {
    if (GameObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}

std::string clock(double seconds) {
    const int s = static_cast<int>(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

}  // namespace

void ReplayControls::fields(Fields& f) {
    f.field("bar", bar);
    f.field("status", status);
    f.field("watchButtons", watchButtons);
    f.field("speedButtons", speedButtons);
}

void ReplayControls::operations(Operations& o) {
    o.op("watch", [this] { watch(); });
    o.op("pause", [this] { pause(); });
    o.opInt("speed", [this](int n) { speed(n); });
}

namespace {

// What "Watch replay" plays: the battle just recorded, or else the replay
// this run last played (one opened from the command line can be watched
// again from the panels it ends on).
const Replay* watchable(const Replays& r) {
    if (r.last()) return &*r.last();
    return r.played().steps > 0 ? &r.played() : nullptr;
}

}  // namespace

void ReplayControls::watch() {
    Replays& r = engine().replays();
    if (const Replay* p = watchable(r)) r.play(*p);
}
void ReplayControls::pause() { engine().replays().togglePause(); }
void ReplayControls::speed(int times) { engine().replays().setSpeed(static_cast<float>(times)); }

void ReplayControls::update() {
    Replays& r = engine().replays();
    // Shown during a replay too, so that a checked replay ends on the same
    // panels as the battle it recorded.
    for (ObjectRef& b : watchButtons) setActive(b, watchable(r) != nullptr);
    const bool watching = r.watching();
    setActive(bar, watching);
    if (!watching) return;
    const Replay& p = r.played();
    if (Text* t = status.get() ? status.get()->get<Text>() : nullptr) {
        char speed[16];
        std::snprintf(speed, sizeof speed, "%gx", static_cast<double>(r.speedSetting()));
        t->text = std::string("Replay  ") + (r.paused() ? "paused" : speed) + "   " +
                  clock(static_cast<double>(r.stepsPlayed()) * p.stepSeconds) + " / " +
                  clock(static_cast<double>(p.steps) * p.stepSeconds);
    }
    // The chosen setting stands out.
    const float settings[] = {0, 1, 2, 4};
    for (size_t i = 0; i < speedButtons.size() && i < 4; ++i) {
        GameObject* o = speedButtons[i].get();
        Image* img = o ? o->get<Image>() : nullptr;
        if (!img) continue;
        const bool chosen = i == 0 ? r.paused() : !r.paused() && r.speedSetting() == settings[i];
        img->color = chosen ? Color{1, 0.84f, 0.25f, 1} : Color{0.93f, 0.9f, 0.82f, 1};
    }
}

}  // namespace bf
