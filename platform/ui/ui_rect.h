#pragma once
// UI layout: a rectangle placed inside its parent's rectangle by anchors,
// pivot, position and size (in canvas units). A Canvas at the root maps
// canvas units to screen pixels, scaling with the screen height.
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

class Canvas : public Behaviour {
    BF_BEHAVIOUR(Canvas)
public:
    void fields(Fields& f) override;
    float referenceHeight = 720;  // canvas units are pixels at this screen height
    int sortOrder = 0;            // higher canvases are drawn and hit on top
    // The part of the screen the canvas lays out in, normalised, origin
    // bottom left: a split screen gives each player's HUD its own half.
    Rect viewport{0, 0, 1, 1};
    // Pixels per canvas unit for the current screen.
    float scaleFactor() const;
    // The viewport in screen pixels, origin bottom left.
    Rect pixelRect() const;
};

class UiRect : public Behaviour {
    BF_BEHAVIOUR(UiRect)
public:
    void fields(Fields& f) override;
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    bool raycastTarget = true;  // takes pointer events (and blocks the world below)

    // The rectangle in screen pixels, origin at the bottom left; the local
    // scale of the object and its UI parents scales it about the pivot.
    // On the canvas's own object it is the whole screen.
    Rect screenRect() const;
    // Screen pixels per canvas unit of anchoredPosition and sizeDelta (the
    // canvas scale times the scale of UI parents), to turn pixel offsets
    // back into canvas units.
    Vec2 screenUnitsPerCanvasUnit() const;
    // The rectangle inside a parent rectangle (screen pixels), with
    // screenUnitsPerCanvasUnit() given: for passes that walk a whole canvas.
    Rect rectIn(Rect parentRect, Vec2 perUnit) const;
    Canvas* canvas() const;
    // Shown: the object is active in the hierarchy under an active canvas.
    bool shown() const;
};

}  // namespace bf
