#pragma once
// A UI image: a sprite (or a plain rectangle when none) tinted with a colour,
// optionally filled only in part (health and charge bars). Drawn in its
// object's UiRect; switching the behaviour off hides it and stops it taking
// pointer events.
#include "platform/engine/behaviour.h"

namespace bf {

enum class FillMethod { Horizontal, Radial };

class Image : public Behaviour {
    BF_BEHAVIOUR(Image)
public:
    void fields(Fields& f) override;
    SpriteRef sprite;
    Color color{1, 1, 1, 1};
    // Share of the image drawn, 0..1: from the left edge (horizontal) or
    // clockwise from the top (radial). Write it through setFillAmount.
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool preserveAspect = false;

    void setFillAmount(float v) { fillAmount = clampFill(v); }
    // 0..1; a share that is not a number (0 / 0) draws empty.
    static float clampFill(float v);

    // The colour to draw: the image colour, times its button's tint, with
    // the group opacity of its ancestors folded into alpha.
    Color drawColor() const;
};

}  // namespace bf
