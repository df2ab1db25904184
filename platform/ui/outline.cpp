/*
 * Reads the outline's fields and fades a copy of its colour, leaving effectColor itself unchanged
 * between draws.
 */
#include "platform/ui/outline.h"

#include "platform/ui/canvas_group.h"

namespace bf {

void Outline::fields(Fields& f) {
    f.field("effectColor", effectColor);
    f.field("effectDistance", effectDistance);
}

Color Outline::drawColor() const {
    Color c = effectColor;
    c.a *= CanvasGroup::effectiveAlpha(gameObject());
    return c;
}

}  // namespace bf
