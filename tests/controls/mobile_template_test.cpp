// The touch panel as the level includes it: the "Mobile" template from
// assets/templates, only in touch runs, driven through the UI event system.
#include <gtest/gtest.h>

#include "controls/cam_controller.h"
#include "controls/mobile.h"
#include "platform/engine/input.h"
#include "platform/engine/loader.h"
#include "platform/engine/templates.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Loads a two-object scene from text and works the touch panel with simulated pointer presses,
// checking camera movement, deploy mode and layout. TouchPanel owns the world and the load result;
// its constructor loads the scene and steps once, so the panel is ready when a test begins.
// press() leaves the button down after one frame and release() lifts it in another, so the steps
// between them decide how long a button is held.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 30, -50], "components": [{"type": "Camera"}]},
  {"template": "Mobile", "only": "touch"}
]})";

const char* const kDirectionButtons[] = {"Up button", "Down button", "Left button", "Right button"};
const char* const kModeButtons[] = {"Deploy units button", "Switch selection mode button"};

// The configuration is handed to the world's constructor, so touch mode and screen size must be
// chosen before a TouchPanel exists.
EngineConfig touchConfig(int width, int height, bool touch = true) {
    EngineConfig c;
    c.touch = touch;
    c.screenWidth = width;
    c.screenHeight = height;
    return c;
}

class TouchPanel {
public:
    explicit TouchPanel(EngineConfig config) : w(config) {
        // The panel's two mode images, in case the resource list lacks them.
        for (const char* s : {"Move units", "Select units"})
            if (!w.engine().templates().hasSprite(s)) w.engine().templates().addSprite(s);
        result = loadSceneText(w.scene(), kScene, "touch_test.json");
        w.step();
    }
    // Dereferences the lookup directly, so the named object must be in the scene and carry a
    // UiRect.
    Rect rectOf(const char* name) { return w.scene().find(name)->get<UiRect>()->screenRect(); }
    void press(const char* name) {
        Input& in = w.engine().input();
        // The pointer is placed before the button goes down, so the press lands on the centre of
        // the named control.
        in.setPointer(rectOf(name).center());
        in.setButton(PointerButton::Primary, true);
        w.step();
        in.beginFrame();
    }
    void release() {
        // The pointer stays where press() put it, so the button is let go over the same control.
        w.engine().input().setButton(PointerButton::Primary, false);
        w.step();
        w.engine().input().beginFrame();
    }
    GameObject* camera() { return w.scene().find("Main Camera"); }

    test::World w;
    LoadResult result;
};

TEST(MobileTemplate, OnlyTouchRunsGetThePanel) {
    TouchPanel desktop(touchConfig(1280, 720, false));
    // Leaving out a touch-only entry counts as a successful load, not as an error.
    EXPECT_TRUE(desktop.result.ok);
    EXPECT_EQ(desktop.w.scene().find("Mobile"), nullptr);

    TouchPanel touch(touchConfig(1280, 720));
    // The streamed text is evaluated only when the expectation fails, when the list has at least
    // one entry, so front() is never called on an empty list.
    EXPECT_TRUE(touch.result.errors.empty()) << touch.result.errors.front();
    GameObject* panel = touch.w.scene().find("Mobile");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->get<Mobile>(), nullptr);
}

TEST(MobileTemplate, HeldDirectionButtonPansUntilReleased) {
    TouchPanel p(touchConfig(1280, 720));
    CamController::movespeed = 10;  // after the world resets the process-wide values
    p.press("Up button");
    p.w.step(4);
    float held = p.camera()->position().y;
    // press() already ran one frame, so four more make five: 5 times 10 times 0.02 is 1 unit, from
    // 30 to 31.
    EXPECT_NEAR(held, 30 + 5 * 10 * 0.02f, 1e-3);
    // The height was read before this call, which steps a frame itself, so the pan must stop in
    // the very frame that sees the release.
    p.release();
    p.w.step(5);
    EXPECT_NEAR(p.camera()->position().y, held, 1e-3);

    p.press("Left button");
    p.release();
    // A short tap still pans for the frame inside press().
    EXPECT_LT(p.camera()->position().x, 0);
}

TEST(MobileTemplate, DeployButtonTogglesDeployMode) {
    TouchPanel p(touchConfig(1280, 720));
    p.press("Deploy units button");
    p.release();
    // Checked after a full press and release, so the test does not settle which of the two does
    // the toggling. Deploy mode and camEnabled must come out as opposites each time.
    EXPECT_TRUE(Mobile::deployMode);
    EXPECT_FALSE(Mobile::camEnabled);
    EXPECT_EQ(p.w.scene().find("Deploy units button")->get<Image>()->color, (Color{0, 1, 1, 1}));
    p.press("Deploy units button");
    p.release();
    EXPECT_FALSE(Mobile::deployMode);
    EXPECT_TRUE(Mobile::camEnabled);
}

TEST(MobileTemplate, LayoutKeepsDirectionsBottomLeftAndModesBottomRight) {
    for (auto size : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        const int width = size.first, height = size.second;  // clang 14 lambdas cannot capture bindings
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        TouchPanel p(touchConfig(width, height));
        std::vector<std::pair<const char*, Rect>> rects;
        auto check = [&](const char* name, bool left) {
            SCOPED_TRACE(name);
            GameObject* o = p.w.scene().find(name);
            // A fatal assertion here leaves only the lambda; the remaining buttons are still
            // checked, and the absent one adds no rectangle.
            ASSERT_NE(o, nullptr);
            Rect r = o->get<UiRect>()->screenRect();
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.y + r.h, height / 2.0f);
            if (left) EXPECT_LE(r.x + r.w, width / 2.0f);
            else EXPECT_GE(r.x, width / 2.0f);
            EXPECT_LE(r.x + r.w, width);
            // Big enough for a thumb at any height: at least 56 canvas units.
            EXPECT_GE(r.h, 56 * height / 720.0f - 1e-2) << "too small for a finger";
            // The topmost hit at the centre must be the button itself, so nothing may cover it and
            // take the touch.
            EXPECT_EQ(EventSystem::hit(p.w.scene(), r.center().x, r.center().y), o);
            rects.emplace_back(name, r);
        };
        for (const char* n : kDirectionButtons) check(n, true);
        check(kModeButtons[0], false);
        // The move-mode button shows only in selection mode; show it to measure it.
        for (GameObject* o : p.w.scene().allObjects())
            if (o->name() == kModeButtons[1]) o->setActive(true);
        check(kModeButtons[1], false);
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const Rect& a = rects[i].second;
                const Rect& b = rects[j].second;
                // Two rectangles are apart when one ends before the other begins on either axis;
                // shared edges count as apart.
                bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << rects[i].first << " overlaps " << rects[j].first;
            }
    }
}

}  // namespace
}  // namespace bf
