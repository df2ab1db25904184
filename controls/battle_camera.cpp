#include "controls/battle_camera.h"

#include <cmath>

#include "battle/manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "shared/names.h"
#include "shared/tags.h"

namespace bf {

void BattleCamera::fields(Fields& f) {
    f.field("height", height);
    f.field("smoothing", smoothing);
}

void BattleCamera::operations(Operations& o) {
    o.op("startView", [this] { startView(); });
}

void BattleCamera::start() { startPosition_ = gameObject().position(); }

void BattleCamera::startView() {
    gameObject().setPosition(startPosition_);
    following = false;
    done_ = true;
}

void BattleCamera::lateUpdate() {
    GameObject& cam = gameObject();
    if (done_) return;
    if (following && (cam.position() - placed_).length() > 1e-3f) {
        done_ = true;  // the player moved the camera: from now on it is theirs
        following = false;
        return;
    }
    if (!following) {
        GameObject* m = scene().find(names::kManager);
        Manager* manager = m ? m->get<Manager>() : nullptr;
        if (!manager || !manager->battleRunning()) return;
        following = true;
    }
    placed_ = cam.position();
    const Vec3 forward = cam.forward();
    if (forward.y > -0.2f) return;  // looking too flat to put the army in the middle of the view
    Vec3 sum;
    int n = 0;
    for (GameObject* k : scene().findWithTag(tags::kKnight)) {
        sum = sum + k->position();
        ++n;
    }
    if (n == 0) return;  // keep the last view while no troop stands
    const Vec3 army = sum * (1.0f / n);
    const Vec3 aim = army - forward * (height / -forward.y);
    const float dt = engine().time().deltaTime;
    const float k = smoothing > 0 ? 1.0f - std::exp(-3.0f * dt / smoothing) : 1.0f;
    cam.setPosition(lerp(cam.position(), aim, k));
    placed_ = cam.position();
}

}  // namespace bf
