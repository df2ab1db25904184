#pragma once
// One troop type the player can buy: its template, its price and the image
// of its button. The army command builds one button per entry, in order.
#include "platform/engine/fields.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Button;

struct Troop {
    TemplateRef deployableTroops;  // carries a Character on itself or a child
    int troopCosts = 0;            // gold paid per placed troop
    SpriteRef buttonImage;
    ComponentRef<Button> button;   // made at start, not data

    void fields(Fields& f);
};

}  // namespace bf
