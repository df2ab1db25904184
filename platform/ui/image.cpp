/*
 * Reads the image's fields, keeps the fill share in range and works out the tinted colour on a
 * copy.
 */
#include "platform/ui/image.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/choice_field.h"

namespace bf {

void Image::fields(Fields& f) {
    f.field("sprite", sprite);
    f.field("color", color);
    f.field("fillAmount", fillAmount);
    // A share read from data bypasses setFillAmount, so it is clamped here.
    fillAmount = clampFill(fillAmount);
    choiceField(f, *this, "fillMethod", fillMethod,
                {{"horizontal", FillMethod::Horizontal}, {"radial", FillMethod::Radial}});
    f.field("preserveAspect", preserveAspect);
}

float Image::clampFill(float v) {
    // NaN fails every ordered comparison, so it is caught before the clamp.
    if (std::isnan(v)) return 0;
    return clampf(v, 0, 1);
}

Color Image::drawColor() const {
    Color c = color;
    // A button tints the image on its own object (normal, pressed, disabled).
    if (Button* b = gameObject().get<Button>(); b && b->enabled()) {
        // Components multiply: alpha 0.8 under a 0.5 tint gives 0.4.
        Color t = b->tint();
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    c.a *= CanvasGroup::effectiveAlpha(gameObject());
    return c;
}

}  // namespace bf
