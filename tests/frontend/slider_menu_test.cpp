// The level strip: where the slides go, which slide each scroll position
// belongs to, the next and previous buttons, the easing, and the slide in
// front.
#include <gtest/gtest.h>

#include "frontend/slider_menu.h"
#include "platform/engine/input.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Returns the config by value so that a fixture can use it in its initialiser list: the touch flag
// has to be set before the world is constructed.
EngineConfig touchConfig(bool touch) {
    EngineConfig c;
    c.touch = touch;
    return c;
}

// Five slides 200 wide with margins of 20, on a view three slots wide.
class Strip : public ::testing::Test {
protected:
    explicit Strip(bool touch = false) : world(touchConfig(touch)) {
        GameObject* canvas = world.object("Canvas");
        canvas->add<Canvas>();
        GameObject* view = world.scene().create("View", canvas);
        view->add<UiRect>()->sizeDelta = {720, 240};
        auto* sv = view->add<ScrollView>();
        content = world.scene().create("Content", view);
        auto* cr = content->add<UiRect>();
        // Anchor and pivot both sit on the left edge, so the content grows to the right when the
        // slider widens it.
        cr->anchorMin = cr->anchorMax = cr->pivot = {0, 0.5f};
        GameObject* barObject = world.scene().create("Bar", canvas);
        barObject->add<UiRect>()->sizeDelta = {600, 10};
        bar = barObject->add<Scrollbar>();
        sv->content = content;
        sv->horizontalScrollbar = barObject;
        GameObject* s = world.object("Slider");
        menu = s->add<SliderMenu>();
        for (int i = 0; i < 5; ++i) {
            GameObject* slide = world.scene().create("Slide " + std::to_string(i), content);
            auto* r = slide->add<UiRect>();
            r->anchorMin = r->anchorMax = {0, 0.5f};
            slide->add<Image>();
            menu->LevelThumbnails.push_back(slide);
        }
        menu->HorizontalScrollBar = barObject;
        menu->ScrollContent = content;
        menu->Element_Width = 200;
        menu->Element_Height = 180;
        menu->Element_Margin = 20;
        menu->Element_Scale = 1.5f;
        menu->Transition_In = 0.5f;
        menu->Transition_Out = 0.5f;
        // The sizes and the thumbnail list are filled in before the slider is woken, and one step
        // follows, so each test starts on a strip that is already laid out.
        world.wake(canvas);
        world.wake(s);
        world.step();
    }
    // Looks a slide up in the thumbnail list, not among the content's children, because bringing a
    // slide to the front changes the children's order.
    GameObject* slide(int i) { return menu->LevelThumbnails[static_cast<size_t>(i)].get(); }

    test::World world;
    GameObject* content = nullptr;
    Scrollbar* bar = nullptr;
    SliderMenu* menu = nullptr;
};

class TouchStrip : public Strip {
protected:
    // The test framework builds a fixture without arguments, so the touch setting needs a class of
    // its own.
    TouchStrip() : Strip(true) {}
};

TEST_F(Strip, LaysOutTheSlidesOneSlotApartWithAnEmptySlotAtEachEnd) {
    // A slot is 200 + 2 * 20 = 240 wide. The first slide is at 1.5 slots, 360, which is also the
    // middle of the 720 view, so the end slides can be centred too.
    const float xs[] = {360, 600, 840, 1080, 1320};
    for (int i = 0; i < 5; ++i) {
        auto* r = slide(i)->get<UiRect>();
        EXPECT_FLOAT_EQ(r->anchoredPosition.x, xs[i]) << i;
        EXPECT_EQ(r->sizeDelta, (Vec2{200, 180}));
    }
    // Seven slots of 240: five slides and the two empty ones.
    EXPECT_EQ(content->get<UiRect>()->sizeDelta, (Vec2{1680, 180}));
    // The content can scroll 1680 - 720 = 960, four slots, so one slide is a quarter of the scroll
    // range.
    EXPECT_FLOAT_EQ(menu->ScrollSteps, 0.25f);
    EXPECT_TRUE(menu->DesktopPlatform);
}

TEST_F(Strip, EachScrollPositionBelongsToOneSlide) {
    struct Case {
        float v;
        int slide;
    };
    // Slide i rests at i * 0.25 and owns half a step, 0.125, to either side. A value right on a
    // border goes to the lower slide, and values too far outside the range give -1.
    const Case cases[] = {{-0.2f, -1}, {-0.1f, 0}, {0, 0},       {0.125f, 0}, {0.1251f, 1}, {0.375f, 1},
                          {0.5f, 2},   {0.625f, 2}, {0.7f, 3},   {0.875f, 3}, {0.9f, 4},    {1, 4}, {1.01f, -1}};
    for (const Case& c : cases) EXPECT_EQ(menu->slideAt(c.v), c.slide) << c.v;
}

TEST_F(Strip, NextAndPreviousStepOneSlideAndStopAtTheEnds) {
    // 0.9 + 0.25 would pass the end, so the target is held at 1.
    menu->k = 0.9f;
    menu->NextButton();
    EXPECT_FLOAT_EQ(menu->k, 1);
    // Cleared by hand so that the check below shows the previous button setting it again, even
    // where the target can't move.
    menu->ButtonClicked = false;
    menu->k = 0;
    menu->PreviousButton();
    EXPECT_FLOAT_EQ(menu->k, 0);
    EXPECT_TRUE(menu->ButtonClicked);

    // After a press the strip follows the target to the next slide.
    menu->NextButton();
    world.step(120);
    EXPECT_NEAR(bar->value, 0.25f, 0.01f);
    // A drag takes over: the target is where the strip was left.
    bar->setValue(0.6f);
    menu->ContentDrag();
    EXPECT_FALSE(menu->ButtonClicked);
    EXPECT_FLOAT_EQ(menu->k, 0.6f);
    world.step(30);
    EXPECT_NEAR(bar->value, 0.6f, 1e-6f) << "a desktop strip stays where it was dropped";
}

TEST_F(Strip, TheSlideUnderTheScrollPositionGrowsAndComesToTheFront) {
    bar->setValue(0.5f);
    // One step covers half of the way from 1 to 1.5, as Transition_In is 0.5.
    world.step();
    EXPECT_EQ(content->children().back(), slide(2));
    EXPECT_FLOAT_EQ(slide(2)->localScale().x, 1.25f);  // halfway to 1.5
    EXPECT_FLOAT_EQ(slide(2)->localScale().z, 0);
    world.step(30);
    EXPECT_NEAR(slide(2)->localScale().y, 1.5f, 1e-3f);
    bar->setValue(1);
    world.step(30);
    EXPECT_EQ(content->children().back(), slide(4));
    EXPECT_NEAR(slide(2)->localScale().x, 1, 1e-3f);
}

TEST_F(TouchStrip, EasesToTheNearestSlideOnlyWhileNoFingerIsDown) {
    EXPECT_FALSE(menu->DesktopPlatform);
    bar->setValue(0.2f);
    world.engine().input().setTouchCount(1);
    world.step(10);
    EXPECT_FLOAT_EQ(bar->value, 0.2f);
    world.engine().input().setTouchCount(0);
    // Slide 1 at 0.25 is nearest to 0.2. One frame covers a tenth of the gap: 0.2 + 0.1 * 0.05 =
    // 0.205.
    world.step();
    EXPECT_FLOAT_EQ(bar->value, 0.205f);
    world.step(120);
    EXPECT_NEAR(bar->value, 0.25f, 1e-3f);
}

}  // namespace
}  // namespace bf
