#pragma once
// Once the battle runs, the main camera glides down to a closer view and
// keeps the player's army in its centre, so that a fight can be followed.
// It keeps its angle, so the start framing (both castles in view) is left
// alone until Play, and it lets go for good as soon as anything else moves
// the camera: keys, wheel, touch panel.
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

class BattleCamera : public Behaviour {
    BF_BEHAVIOUR(BattleCamera)
public:
    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void start() override;
    void lateUpdate() override;

    // Back to where the level put the camera (both castles in view), and no
    // more following: for placing troops by the castle during the battle.
    void startView();

    float height = 40;     // height of the camera above the army once it has glided down
    float smoothing = 0.8; // seconds in which the camera covers most of the way to its aim
    bool following = false;

private:
    bool done_ = false;    // let go: the player took the camera
    Vec3 placed_;          // where this behaviour last put the camera
    Vec3 startPosition_;
};

}  // namespace bf
