#pragma once
// A close button's target: hides a panel (its own object when none is set).
#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class HidePanel : public Behaviour {
    BF_BEHAVIOUR(HidePanel)
public:
    void fields(Fields& f) override { f.field("panel", panel); }
    void operations(Operations& o) override { o.op("hide", [this] { hide(); }); }
    ObjectRef panel;
    void hide();
};

}  // namespace bf
