#include "battle/troop.h"

namespace bf {

void Troop::fields(Fields& f) {
    f.field("deployableTroops", deployableTroops);
    f.field("troopCosts", troopCosts);
    f.field("buttonImage", buttonImage);
}

}  // namespace bf
