/*
 * Works in scroll bar units from 0 to 1. start() places the slides and derives the step between
 * them. Each frame update() eases the bar and k toward the slide whose window holds them, scales
 * the slides, and after a button press also pulls the bar toward k. The buttons move k and set
 * ButtonClicked; a drag clears the flag and takes k from the bar.
 */
#include "frontend/slider_menu.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_rect.h"

namespace bf {

void SliderMenu::fields(Fields& f) {
    f.field("HorizontalScrollBar", HorizontalScrollBar);
    f.field("Enable_Show_ScrollBar", Enable_Show_ScrollBar);
    f.field("Background", Background);
    f.field("ScrollContent", ScrollContent);
    f.field("LevelThumbnails", LevelThumbnails);
    f.field("Element_Width", Element_Width);
    f.field("Element_Height", Element_Height);
    f.field("Element_Margin", Element_Margin);
    f.field("Element_Scale", Element_Scale);
    f.field("Transition_In", Transition_In);
    f.field("Transition_Out", Transition_Out);
    f.field("DesktopPlatform", DesktopPlatform);
}

void SliderMenu::operations(Operations& o) {
    o.op("NextButton", [this] { NextButton(); });
    o.op("PreviousButton", [this] { PreviousButton(); });
    o.op("ContentDrag", [this] { ContentDrag(); });
}

Scrollbar* SliderMenu::bar() const {
    GameObject* o = HorizontalScrollBar.get();
    return o ? o->get<Scrollbar>() : nullptr;
}

void SliderMenu::start() {
    // Touch screens get the snapping; a mouse leaves the strip where it is put.
    DesktopPlatform = !engine().config().touch;
    if (GameObject* bg = scene().find("Background"))
        if (Image* img = bg->get<Image>()) img->sprite = Background;

    const float slot = Element_Width + 2 * Element_Margin;
    for (int i = 0; i < count(); ++i) {
        GameObject* slide = LevelThumbnails[static_cast<size_t>(i)].get();
        UiRect* r = slide ? slide->get<UiRect>() : nullptr;
        if (!r) continue;
        r->sizeDelta = {Element_Width, Element_Height};
        // The centre of slide i, with one empty slot before the first. Width 200 and margin 20
        // give 300 + 60 = 360 for slide 0 and 600 for slide 1, one slot of 240 apart.
        const float x = (2 * i + 3) * Element_Width * 0.5f + (2 * i + 3) * Element_Margin;
        r->anchoredPosition = {x, 0};
        slide->setLocalPosition({x, 0, 10});
    }
    // Two slots more than there are slides leave an empty one at each end: five slides of 240 make
    // 1680.
    if (GameObject* c = ScrollContent.get())
        if (UiRect* r = c->get<UiRect>()) r->sizeDelta = {slot * static_cast<float>(count() + 2), Element_Height};
    // One slide has no neighbours: every position is its own.
    ScrollSteps = count() > 1 ? 1.0f / static_cast<float>(count() - 1) : 1.0f;
}

// With five slides the step is 0.25, so slide 1 holds values above 0.125 up to 0.375. Slide 0
// starts at -0.125 and so includes 0.
bool SliderMenu::inWindow(float v, int i) const {
    const float lower = ScrollSteps * static_cast<float>(i - 1) + ScrollSteps * 0.5f;
    const float upper = std::clamp(ScrollSteps * static_cast<float>(i) + ScrollSteps * 0.5f, 0.0f, 1.0f);
    if (count() == 1) return v <= 1;  // the only window is all of it
    return lower < v && v <= upper;
}

// The windows do not overlap, so the first match is the only one. An empty strip gives -1, and
// update() then scales nothing.
int SliderMenu::slideAt(float v) const {
    for (int i = 0; i < count(); ++i)
        if (inWindow(v, i)) return i;
    return -1;
}

void SliderMenu::update() {
    Scrollbar* sb = bar();
    if (!sb) {
        log::once("SliderMenu:" + gameObject().name(), "SliderMenu on '{}': HorizontalScrollBar has no scroll bar",
                  gameObject().name());
        return;
    }
    sb->gameObject().setActive(Enable_Show_ScrollBar);

    // Snapping waits until no finger is down, so it does not pull against a drag. Each frame
    // covers a tenth of the remaining way: 0.30 moves to 0.295 when the slide sits at 0.25.
    if (!DesktopPlatform && engine().input().touchCount() == 0) {
        for (int i = 0; i < count(); ++i) {
            const float v = sb->value;
            if (inWindow(v, i)) sb->setValue(v + (static_cast<float>(i) * ScrollSteps - v) * 0.1f);
        }
    }
    for (int i = 0; i < count(); ++i)
        if (inWindow(k, i)) k = k + (static_cast<float>(i) * ScrollSteps - k) * 0.1f;

    const int front = slideAt(sb->value);
    if (front >= 0) {
        // Clamping keeps each step between standing still and arriving at once. With 0.2 and a
        // target of 1.2, a scale of 1 becomes 1.04 in the first frame.
        const float in = std::clamp(Transition_In, 0.0f, 1.0f), out = std::clamp(Transition_Out, 0.0f, 1.0f);
        for (int i = 0; i < count(); ++i) {
            GameObject* slide = LevelThumbnails[static_cast<size_t>(i)].get();
            if (!slide) continue;
            Vec3 s = slide->localScale();
            const float target = i == front ? Element_Scale : 1.0f;
            const float f = i == front ? in : out;
            slide->setLocalScale({s.x + (target - s.x) * f, s.y + (target - s.y) * f, 0});
            if (i == front) slide->setAsLastSibling();
        }
    }

    if (ButtonClicked) sb->setValue(sb->value + (k - sb->value) * 0.1f);
}

// Counts from k and not from the moving bar, so quick presses add up: with five slides, two
// presses from 0 aim at 0.5.
void SliderMenu::NextButton() {
    k = std::clamp(k + ScrollSteps, 0.0f, 1.0f);
    ButtonClicked = true;
}

void SliderMenu::PreviousButton() {
    k = std::clamp(k - ScrollSteps, 0.0f, 1.0f);
    ButtonClicked = true;
}

// Taking over the bar's position makes the next button press start from where the drag left the
// strip.
void SliderMenu::ContentDrag() {
    ButtonClicked = false;
    if (Scrollbar* sb = bar()) k = std::clamp(sb->value, 0.0f, 1.0f);
}

}  // namespace bf
