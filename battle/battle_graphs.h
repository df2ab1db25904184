#pragma once
// The graphs on a result panel, drawn in the GUI pass over its own UI
// rectangle: castle strength and units alive of both sides over time, and
// the player's kills and losses per troop type. The numbers come from the
// BattleSeries on `source`.
#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class BattleGraphs : public Behaviour {
    BF_BEHAVIOUR(BattleGraphs)
public:
    void fields(Fields& f) override;
    void onGUI() override;

    ObjectRef source;  // the object with the BattleSeries
};

}  // namespace bf
