// Image fill, slider, button states, group opacity, dropdown, scroll view,
// the cursor and the GUI box, through a headless world.
#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/templates.h"
#include "platform/headless/headless_backend.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/outline.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/vertex_effect.h"
#include "tests/ui/ui_fixture.h"

namespace bf::test {
namespace {

using Widgets = UiFixture;

// Draws a minimap frame box in the GUI pass.
class MinimapFrame : public Behaviour {
    BF_BEHAVIOUR(MinimapFrame)
public:
    GuiStyle style;
    void onGUI() override { engine().gui().box({10, 20, 300, 150}, "", style); }
};

TEST_F(Widgets, FillAmountStaysWithinZeroAndOne) {
    struct Case {
        float in, out;
    };
    // NaN fails every ordered comparison, so a clamp built only from less-than and greater-than
    // tests could let it through. Here it has to end up as 0, while infinity is held at 1 like any
    // other value that is too large.
    const Case cases[] = {{0.35f, 0.35f}, {-0.2f, 0}, {1.7f, 1}, {0, 0}, {1, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},  // 0 / 0 strength share
                          {std::numeric_limits<float>::infinity(), 1}};
    Image* img = element("Bar", {0, 0, 100, 10})->add<Image>();
    for (const Case& c : cases) {
        img->setFillAmount(c.in);
        EXPECT_EQ(img->fillAmount, c.out) << "from " << c.in;
    }
}

// Loads widgets from scene text and checks how raw values are turned into fields: a fill of 1.5 is
// cut to 1, a colour of three numbers gets alpha 1, and an unknown choice leaves the field at
// horizontal and logs a message.
TEST_F(Widgets, SceneDataFillsWidgetFieldsAndReportsBadChoices) {
    const char* json = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "components": [{"type": "UiRect"},
            {"type": "Image", "fillAmount": 1.5, "fillMethod": "radial", "color": [1, 0, 0]}]},
        {"name": "Label", "components": [{"type": "UiRect"},
            {"type": "Text", "text": "Gold", "align": "right", "verticalAlign": "middle", "bold": true}]},
        {"name": "Odd", "components": [{"type": "UiRect"}, {"type": "Image", "fillMethod": "spiral"}]}]}]})";
    Scene& s = world.engine().scene();
    loadSceneText(s, json, "ui.json");
    Image* bar = s.find("Bar")->get<Image>();
    EXPECT_EQ(bar->fillAmount, 1);
    EXPECT_EQ(bar->fillMethod, FillMethod::Radial);
    EXPECT_EQ(bar->color, (Color{1, 0, 0, 1}));
    Text* label = s.find("Label")->get<Text>();
    EXPECT_EQ(label->text, "Gold");
    EXPECT_EQ(label->align, TextAlign::Right);
    EXPECT_EQ(label->verticalAlign, TextVAlign::Middle);
    EXPECT_TRUE(label->bold);
    EXPECT_EQ(s.find("Odd")->get<Image>()->fillMethod, FillMethod::Horizontal);
    // The message names the object, component, field and permitted words. World clears the log
    // capture when it is built, so a match cannot come from an earlier test.
    EXPECT_TRUE(log::contains("object 'Odd', Image, field 'fillMethod': 'spiral' is not one of horizontal, radial"));
}

TEST_F(Widgets, SliderClampsRoundsAndNotifiesOnChangeOnly) {
    GameObject* o = element("Volume", {100, 100, 200, 20});
    GameObject* fill = element("Fill", {100, 100, 200, 20}, o);
    auto* s = o->add<Slider>();
    s->minValue = 10;
    s->maxValue = 20;
    s->onValueChanged.push_back(bind("hit"));
    std::vector<float> heard;
    s->addListener([&](float v) { heard.push_back(v); });
    wake(o);
    EXPECT_EQ(s->value, 10);  // the editor's 0 is pulled into the range

    // 25 is cut to 20 and reported. 30 is cut to the same 20, so nothing is reported. 12.5 is
    // reported, and 15 is stored silently, which leaves two entries for both the listener and the
    // bound operation.
    s->setValue(25);
    s->setValue(30);  // still the maximum: no change, no call
    s->setValue(12.5f);
    s->setValueWithoutNotify(15);
    EXPECT_EQ(heard, (std::vector<float>{20, 12.5f}));
    EXPECT_EQ(calls->log.size(), 2u);
    // The value is 15 in a range of 10 to 20, so (15 - 10) / (20 - 10) gives 0.5. The silent
    // setter must still move the fill.
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);
    EXPECT_FLOAT_EQ(fill->get<UiRect>()->anchorMax.x, 0.5f);  // the fill child follows

    s->wholeNumbers = true;
    // 12.5 lies exactly between two whole numbers. Rounding halves away from zero would give 13
    // instead.
    s->setValue(12.5f);  // ties go to even
    EXPECT_EQ(s->value, 12);
    // Lowering the maximum from 20 to 11 moves the value from 12 to 11, and listeners hear of it
    // as they do for setValue.
    s->setMaxValue(11);  // a health bar's new maximum pulls the value down
    EXPECT_EQ(s->value, 11);
    EXPECT_EQ(heard.back(), 11);
}

TEST_F(Widgets, SliderFollowsThePointerUnlessNotInteractable) {
    GameObject* o = element("Speed", {100, 100, 200, 20});
    auto* s = o->add<Slider>();
    s->maxValue = 8;
    s->onValueChanged.push_back(bind("hit"));
    wake(o);
    // The bar starts at x = 100 and is 200 wide, so x = 250 is at 0.75 of its length, and 0.75 * 8
    // gives 6.
    frame({250, 110}, true);  // three quarters along
    EXPECT_FLOAT_EQ(s->value, 6);
    frame({400, 110}, true);  // past the end while held
    frame({400, 110}, false);
    EXPECT_FLOAT_EQ(s->value, 8);
    // One call is for 6 and one for 8. The release happens at the same place, leaves the value
    // alone and adds no third call.
    EXPECT_EQ(calls->log.size(), 2u);

    s->interactable = false;
    // Followed normally, this drag would start at a tenth of the bar and pull the value down to
    // 0.8, so an unchanged 8 shows that it was ignored.
    drag({120, 110}, {150, 110});
    EXPECT_FLOAT_EQ(s->value, 8);
}

// Switches the button off in two ways, by its own flag and by a group on its parent, and then
// checks that one tap gets through once both are on again.
TEST_F(Widgets, DisabledButtonIgnoresClicksAndShowsItsDisabledTint) {
    GameObject* panel = element("Panel", {0, 0, 400, 400});
    GameObject* o = element("Bomb", {10, 10, 100, 50}, panel);
    auto* b = o->add<Button>();
    auto* img = o->add<Image>();
    img->color = {0, 1, 1, 1};
    b->onClick.push_back(bind("hit"));
    b->disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    int listened = 0;
    b->addListener([&] { ++listened; });
    wake(panel);

    b->interactable = false;
    tap({50, 30});
    EXPECT_TRUE(calls->log.empty());
    // The drawn colour is the image colour times the tint, channel by channel: {0, 1, 1, 1} times
    // 0.5 gives {0, 0.5, 0.5, 0.5}.
    EXPECT_EQ(img->drawColor(), (Color{0, 0.5f, 0.5f, 0.5f}));

    b->interactable = true;
    auto* group = panel->add<CanvasGroup>();
    group->interactable = false;  // a group switched off disables what lies below
    tap({50, 30});
    // Calling click directly must respect the group as well, so the check cannot sit only in the
    // pointer handling.
    b->click();
    EXPECT_TRUE(calls->log.empty());
    EXPECT_EQ(b->tint(), b->disabledColor);

    group->interactable = true;
    tap({50, 30});
    // A single entry also proves that the blocked clicks were dropped and not held back until the
    // button was enabled.
    EXPECT_EQ(calls->log, (std::vector<std::string>{"hit"}));
    EXPECT_EQ(listened, 1);
    EXPECT_EQ(img->drawColor(), (Color{0, 0.96f, 0.96f, 1}));  // highlighted: the pointer is still on it
}

TEST_F(Widgets, GroupAlphaMultipliesDownTheHierarchy) {
    GameObject* panel = element("Result panel", {0, 0, 400, 400});
    GameObject* inner = element("Inner", {0, 0, 200, 200}, panel);
    GameObject* title = element("Title", {0, 0, 100, 50}, inner);
    auto* outer = panel->add<CanvasGroup>();
    auto* mid = inner->add<CanvasGroup>();
    auto* text = title->add<Text>();
    auto* outline = title->add<Outline>();
    text->color = {1, 1, 1, 0.5f};
    outline->effectColor = {0, 0, 0, 1};
    wake(panel);
    outer->alpha = 0.5f;
    mid->alpha = 0.4f;
    // The groups multiply to 0.5 * 0.4 = 0.2. The text's own alpha of 0.5 brings it to 0.1, and
    // the opaque outline stays at 0.2.
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*title), 0.2f);
    EXPECT_FLOAT_EQ(text->drawColor().a, 0.1f);
    EXPECT_FLOAT_EQ(outline->drawColor().a, 0.2f);

    // Ignoring parents cuts the chain at this group, so the outer 0.5 drops out and its own 0.4
    // remains.
    mid->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*title), 0.4f);
    mid->ignoreParentGroups = false;
    mid->setEnabled(false);  // a switched-off group counts for nothing
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*title), 0.5f);
    // The canvas has no group on it or above it, so the product stays at 1.
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(*canvas), 1);
}

TEST_F(Widgets, DropdownOpensOnClickAndPassesTheChosenIndex) {
    GameObject* under = element("Under", {100, 300, 200, 200});
    under->add<Button>()->onClick.push_back(bind("hit"));
    GameObject* o = element("Quality", {100, 500, 200, 40});
    auto* d = o->add<Dropdown>();
    d->options = {"Fastest", "Fast", "Good", "Beautiful"};
    d->value = 9;  // out of range in the data: clamped when it wakes
    d->onValueChanged.push_back(bind("choose", "value"));
    wake(under);
    wake(o);
    EXPECT_EQ(d->value, 3);
    EXPECT_EQ(d->captionText(), "Beautiful");

    tap({150, 520});
    ASSERT_TRUE(d->expanded);
    Rect third = d->optionRect(2);
    // The dropdown's lower edge is at y = 500 and each row is 40 high, so the rows start at 460,
    // 420 and 380.
    EXPECT_EQ(third, (Rect{100, 380, 200, 40}));  // rows under the dropdown
    // The centre is (200, 400), which is inside the button too. A click passing through the list
    // would add "hit" to the log.
    tap(third.center());  // the option lies over the button: only the list sees it
    EXPECT_FALSE(d->expanded);
    EXPECT_EQ(d->value, 2);
    EXPECT_EQ(calls->log, (std::vector<std::string>{"choose 2"}));

    tap({150, 520});
    // The log size checked below shows that closing the list this way does not report the old
    // choice again.
    tap({900, 100});  // a press outside closes the list and changes nothing
    EXPECT_FALSE(d->expanded);
    EXPECT_EQ(d->value, 2);
    EXPECT_EQ(calls->log.size(), 1u);
}

TEST_F(Widgets, DraggingAScrollViewMovesTheBarNotTheButtonsOnIt) {
    GameObject* view = element("Scroll View", {0, 100, 400, 200});
    GameObject* content = element("Content", {0, 100, 1200, 200}, view);
    GameObject* slide = element("Level 1", {20, 120, 200, 160}, content);
    slide->add<Button>()->onClick.push_back(bind("hit"));
    GameObject* barObj = element("Scrollbar", {0, 80, 400, 20});
    auto* bar = barObj->add<Scrollbar>();
    auto* sv = view->add<ScrollView>();
    sv->content = content;
    sv->horizontalScrollbar = barObj;
    sv->onDrag.push_back(bind("hit"));
    wake(view);
    wake(barObj);
    world.step();
    // The handle's share of the bar is the visible share of the content, 400 of 1200 pixels. It is
    // read after a frame has run.
    EXPECT_FLOAT_EQ(bar->size, 400.0f / 1200.0f);

    // The content is 1200 wide in a view of 400, which leaves 800 to scroll. Moving 200 to the
    // left gives 200 / 800 = 0.25 and puts the content's left edge at -200.
    drag({300, 200}, {100, 200});  // 200 of the 800 hidden pixels
    EXPECT_FLOAT_EQ(bar->value, 0.25f);
    EXPECT_FALSE(calls->log.empty());
    for (const auto& c : calls->log) EXPECT_EQ(c, "hit");
    // The drag writes the same word to the log as the button does, so the tap below is judged by
    // how much the count grows.
    size_t drags = calls->log.size();
    EXPECT_FLOAT_EQ(content->get<UiRect>()->screenRect().x, -200);

    tap({10, 200});  // the slide now lies at -180..20; a tap without travel clicks it
    EXPECT_EQ(calls->log.size(), drags + 1);

    // The link works in the other direction too: after a frame, a bar value of 1 shifts the
    // content by the full 800 hidden pixels.
    bar->setValue(1);
    world.step();
    EXPECT_FLOAT_EQ(content->get<UiRect>()->screenRect().x, -800);
}

TEST_F(Widgets, CursorTexturesGoToTheBackend) {
    // The cast is unchecked, so this test relies on the world's engine running on the headless
    // backend.
    auto& backend = static_cast<HeadlessBackend&>(world.engine().backend());
    world.engine().templates().addSprite("cursor select");
    Cursor::setCursor(world.engine(), SpriteRef{"cursor select"}, {0, 0});
    EXPECT_EQ(backend.cursor(), "cursor select");
    // An unknown name must replace the earlier cursor and not leave it showing, and the log has to
    // name the missing texture.
    Cursor::setCursor(world.engine(), SpriteRef{"no such texture"}, {4, 4});
    EXPECT_EQ(backend.cursor(), "");  // the system pointer
    EXPECT_TRUE(log::contains("cursor texture 'no such texture'"));
}

TEST_F(Widgets, GuiBoxesOfTheFrameAreKeptWithRectTextAndStyle) {
    GameObject* o = world.object("Manager");
    auto* f = o->add<MinimapFrame>();
    f->style.borderWidth = 3;
    wake(o);
    // Two frames draw one box each, so a list that was not emptied between frames would hold two.
    world.step(2);
    const auto& boxes = world.engine().gui().boxes();
    ASSERT_EQ(boxes.size(), 1u);  // last frame's only
    EXPECT_EQ(boxes[0].rect, (Rect{10, 20, 300, 150}));
    EXPECT_EQ(boxes[0].style.borderWidth, 3);
}

// Paints the vertices above the pivot with one colour.
class TopTint : public VertexEffect {
    BF_BEHAVIOUR(TopTint)
public:
    Color32 top{0, 0, 255, 255};
    // Edits the vertices in place. Positions are relative to the pivot, so y > 0 means above it,
    // and a vertex level with the pivot keeps its colour.
    void modifyMesh(std::vector<UiVertex>& vertices) override {
        for (auto& v : vertices)
            if (v.position.y > 0) v.color = top;
    }
};

TEST_F(Widgets, MeshEffectsRecolourTheElementsQuad) {
    GameObject* o = element("Title", {100, 100, 200, 100});
    o->get<UiRect>()->pivot = {0.5f, 0.5f};
    // With the pivot in the middle, the position becomes 100 + 200 / 2 = 200 across and 100 + 100
    // / 2 = 150 up.
    o->get<UiRect>()->anchoredPosition = {200, 150};  // same place, pivot at the centre
    o->setLocalScale({2, 2, 1});                      // drawn larger, same local quad
    o->add<Image>()->color = {1, 0, 0, 1};
    auto* fx = o->add<TopTint>();
    wake(o);
    auto mesh = buildUiMesh(*o);
    ASSERT_EQ(mesh.size(), 4u);
    // The corners are half the 200 by 100 size on either side of the pivot. The scale of 2 must
    // not show here, or they would be at 200 and 100.
    EXPECT_EQ(mesh[0].position, (Vec2{-100, -50}));
    EXPECT_EQ(mesh[2].position, (Vec2{100, 50}));
    EXPECT_EQ(mesh[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(mesh[1].color, fx->top);
    EXPECT_EQ(mesh[2].color, fx->top);
    fx->setEnabled(false);
    // The mesh is built again because the earlier one is a separate copy. With the effect off, the
    // upper corner goes back to the image's red.
    EXPECT_EQ(buildUiMesh(*o)[1].color, (Color32{255, 0, 0, 255}));
}

}  // namespace
}  // namespace bf::test
