#pragma once
// A structure that units attack: a castle or a castle piece such as a gate.
// Units lower `lives` by their damage per second; at 0 or below the
// structure is replaced by its broken copy (`fracture`) and removed.
#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"

namespace bf {

class Castle : public Behaviour {
    BF_BEHAVIOUR(Castle)
public:
    void fields(Fields& f) override;
    void update() override;

    float lives = 1000;
    // How far the structure reaches out from its position: units strike it
    // from up to their castleStoppingDistance + size away.
    float size = 4;
    TemplateRef fracture;  // may be empty: the structure then leaves nothing
};

}  // namespace bf
