#pragma once
// The graphs on a result panel, drawn in the GUI pass over its own UI
// rectangle: castle strength and units alive of both sides over time, and
// the player's kills and losses per troop type. The numbers come from the
// BattleSeries on `source`. The layout follows the panel's size on screen;
// no text is drawn smaller than the GUI font's own size, so on a small
// screen the labels get shorter rather than smaller.
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class BattleGraphs : public Behaviour {
    BF_BEHAVIOUR(BattleGraphs)
public:
    void fields(Fields& f) override;
    void onGUI() override;

    ObjectRef source;  // the object with the BattleSeries
    // The sides' lines; the two-player battle gives each player its own colour.
    Color playerColor{0.35f, 0.6f, 1, 1};
    Color enemyColor{1, 0.38f, 0.3f, 1};
};

}  // namespace bf
