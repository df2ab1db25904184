#pragma once
// A snapping strip of slides on a horizontal scroll view: the slides are
// laid out at start; every frame the scroll position eases toward the
// nearest slide (touch screens), the slide under it grows and comes to the
// front, and next and previous move the strip one slide.
//
// Positions are the scroll bar's value: slide i sits at i * ScrollSteps,
// ScrollSteps = 1 / (count - 1). A strip of one slide sits at 0.
#include <vector>

#include "platform/engine/behaviour.h"

namespace bf {

class Scrollbar;

class SliderMenu : public Behaviour {
    BF_BEHAVIOUR(SliderMenu)
public:
    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void start() override;
    void update() override;

    void NextButton();
    void PreviousButton();
    void ContentDrag();

    // Slide i's window of scroll positions: (steps*(i-1) + steps/2,
    // clamp(steps*i + steps/2, 0, 1)].
    bool inWindow(float v, int i) const;
    // The slide whose window holds v, or -1.
    int slideAt(float v) const;

    ObjectRef HorizontalScrollBar;
    bool Enable_Show_ScrollBar = true;
    SpriteRef Background;
    ObjectRef ScrollContent;
    std::vector<ObjectRef> LevelThumbnails;
    float Element_Width = 200;
    float Element_Height = 200;
    float Element_Margin = 20;
    float Element_Scale = 1.2f;
    float Transition_In = 0.2f;
    float Transition_Out = 0.2f;
    bool DesktopPlatform = true;
    float k = 0;
    bool ButtonClicked = false;
    float ScrollSteps = 1;

private:
    Scrollbar* bar() const;
    int count() const { return static_cast<int>(LevelThumbnails.size()); }
};

}  // namespace bf
