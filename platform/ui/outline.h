#pragma once
// An outline drawn around the graphic (image or text) of its object, offset
// by effectDistance in canvas units. The troop panel switches it on to mark
// the chosen troop's button.
#include "platform/engine/behaviour.h"

namespace bf {

class Outline : public Behaviour {
    BF_BEHAVIOUR(Outline)
public:
    void fields(Fields& f) override;
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};

    // Outline colour with the group opacity of its ancestors folded in.
    Color drawColor() const;
};

}  // namespace bf
