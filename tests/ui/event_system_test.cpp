// What the event system finds under the pointer: the topmost element that
// takes pointer events, and whether the pointer counts as over the UI.
#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/ui/ui_fixture.h"

namespace bf::test {
namespace {

class Pointer : public UiFixture {
protected:
    EventSystem& events() { return world.engine().events(); }
    GameObject* hitAt(Vec2 p) { return EventSystem::hit(scene(), p.x, p.y); }
};

TEST_F(Pointer, TopmostElementIsTheLastDrawn) {
    canvas->add<UiRect>();  // spans the screen whatever its size says, and is never hit
    GameObject* back = element("Back", {0, 0, 400, 400});
    GameObject* front = element("Front", {100, 100, 100, 100});
    GameObject* child = element("Child", {300, 300, 50, 50}, back);
    GameObject* top = scene().create("Top canvas");
    top->add<Canvas>()->sortOrder = 5;
    GameObject* popup = element("Popup", {150, 150, 20, 20}, top);
    wake(canvas);
    wake(top);
    EXPECT_EQ(hitAt({50, 50}), back);
    EXPECT_EQ(hitAt({120, 120}), front);   // a later sibling lies over an earlier one
    EXPECT_EQ(hitAt({310, 310}), child);   // children lie over their parent
    EXPECT_EQ(hitAt({155, 155}), popup);   // a higher canvas over everything
    EXPECT_EQ(hitAt({600, 600}), nullptr);
    front->setActive(false);
    EXPECT_EQ(hitAt({120, 120}), back);
}

TEST_F(Pointer, DrawOrderRectsMatchEachElementsOwnScreenRect) {
    canvas->get<Canvas>()->referenceHeight = 360;  // 2 pixels per canvas unit
    canvas->add<UiRect>();
    GameObject* panel = element("Panel", {100, 100, 400, 300});
    panel->setLocalScale({0.5f, 2, 1});
    GameObject* holder = scene().create("Holder", panel);  // no UiRect: passes the parent through
    GameObject* icon = element("Icon", {0, 0, 40, 40}, holder);
    GameObject* inner = scene().create("Inner canvas", panel);
    inner->add<Canvas>()->referenceHeight = 720;
    GameObject* badge = element("Badge", {10, 10, 20, 20}, inner);
    GameObject* label = element("Label", {5, 5, 30, 10}, panel);
    label->get<UiRect>()->anchorMax = {1, 1};
    wake(canvas);
    auto order = EventSystem::drawOrder(scene());
    std::vector<std::string> names;
    for (const UiElement& e : order) {
        names.push_back(e.object->name());
        EXPECT_EQ(e.rect, e.ui->screenRect()) << e.object->name();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "Panel", "Icon", "Badge", "Label"}));  // the inner canvas once
    (void)icon;
    (void)badge;
}

TEST_F(Pointer, ElementsThatLetThePointerThroughAreNotHit) {
    GameObject* back = element("Back", {0, 0, 400, 400});
    GameObject* cover = element("Cover", {0, 0, 400, 400});
    auto* img = cover->add<Image>();
    wake(canvas);
    struct Case {
        const char* what;
        bool raycastTarget, imageOn, blocks;
    };
    const Case cases[] = {
        {"raycastTarget off", false, true, true},
        {"image switched off", true, false, true},
        {"group lets raycasts through", true, true, false},
    };
    auto* group = cover->add<CanvasGroup>();
    for (const Case& c : cases) {
        cover->get<UiRect>()->raycastTarget = c.raycastTarget;
        img->setEnabled(c.imageOn);
        group->blocksRaycasts = c.blocks;
        EXPECT_EQ(hitAt({10, 10}), back) << c.what;
    }
    cover->get<UiRect>()->raycastTarget = true;
    img->setEnabled(true);
    group->blocksRaycasts = true;
    EXPECT_EQ(hitAt({10, 10}), cover);
    // A bare panel (no graphic) still takes the pointer.
    cover->get<Image>()->setEnabled(false);
    cover->add<Text>();
    EXPECT_EQ(hitAt({10, 10}), cover);
}

TEST_F(Pointer, PointerOverUiIgnoresAnImageWithRaycastTargetOff) {
    GameObject* hint = element("Hint", {0, 0, 300, 300});
    hint->add<Image>();
    hint->get<UiRect>()->raycastTarget = false;
    GameObject* button = element("Play", {400, 0, 100, 100});
    button->add<Image>();
    wake(canvas);
    frame({50, 50}, false);
    EXPECT_FALSE(events().pointerOverUi());  // a press here reaches the battle ground
    EXPECT_EQ(events().hovered(), nullptr);
    frame({450, 50}, false);
    EXPECT_TRUE(events().pointerOverUi());
    EXPECT_EQ(events().hovered(), button);
    frame({450, 50}, true);
    EXPECT_EQ(events().selected(), button);
    frame({50, 50}, false);
    EXPECT_EQ(events().selected(), button);  // kept after the release elsewhere
}

TEST_F(Pointer, OverlayTakesThePointerUntilItsPressIsReleased) {
    GameObject* button = element("Play", {0, 0, 200, 200});
    button->add<Button>()->onClick.push_back(bind("hit"));
    wake(canvas);
    bool covering = true;
    events().setOverlay([&](Vec2 p) { return covering && p.x < 100; });
    frame({50, 50}, true);
    EXPECT_TRUE(events().pointerOverUi());
    covering = false;  // the overlay went away while the finger is still down
    frame({150, 50}, true);
    frame({150, 50}, false);
    EXPECT_TRUE(calls->log.empty());
    tap({150, 50});
    EXPECT_EQ(calls->log.size(), 1u);
}

}  // namespace
}  // namespace bf::test
