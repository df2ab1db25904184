#pragma once
// The battle HUD's side of replays: "Watch replay" on the result panels
// plays the battle just ended again; while it plays in the window, the
// replay bar (pause, 1x, 2x, 4x) and its status line are shown.
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class ReplayControls : public Behaviour {
    BF_BEHAVIOUR(ReplayControls)
public:
    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void update() override;

    ObjectRef bar;                       // the replay bar, shown while watching
    ObjectRef status;                    // its text: speed and time
    std::vector<ObjectRef> watchButtons; // "Watch replay" on each result panel
    std::vector<ObjectRef> speedButtons; // pause, 1x, 2x, 4x, in that order

    void watch();
    void pause();
    void speed(int times);
};

}  // namespace bf
