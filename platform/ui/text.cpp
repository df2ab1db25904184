/*
 * Reads the label's fields, with both alignments stored by name, and works out its faded colour.
 */
#include "platform/ui/text.h"

#include "platform/ui/canvas_group.h"
#include "platform/ui/choice_field.h"

namespace bf {

void Text::fields(Fields& f) {
    f.field("text", text);
    f.field("fontSize", fontSize);
    f.field("color", color);
    choiceField(f, *this, "align", align,
                {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}});
    choiceField(f, *this, "verticalAlign", verticalAlign,
                {{"top", TextVAlign::Top}, {"middle", TextVAlign::Middle}, {"bottom", TextVAlign::Bottom}});
    f.field("bold", bold);
}

Color Text::drawColor() const {
    Color c = color;
    // Fading the copy keeps the stored colour intact, so the group opacity does not build up from
    // call to call.
    c.a *= CanvasGroup::effectiveAlpha(gameObject());
    return c;
}

}  // namespace bf
