// The touch panel: held direction buttons pan the main camera (with the
// height limits), the buttons hide behind the start panel, the settings
// menu and the result, and deploy mode and move mode switch as they should.
#include <gtest/gtest.h>

#include "battle/character_manager.h"
#include "battle/manager.h"
#include "controls/cam_controller.h"
#include "controls/mobile.h"
#include "frontend/settings.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/ui/image.h"
#include "tests/support/world.h"

namespace bf {
namespace {

constexpr double kDt = 0.02;
constexpr float kStep = 10 * 0.02f;  // movespeed 10 for one frame

// Stands in for the army command: its selectCharacters switches selection mode off.
class FakeArmyCommand : public Behaviour {
public:
    // Reports the real component's type name, so that the panel's call by name reaches this
    // object.
    const char* typeName() const override { return "CharacterManager"; }
    int calls = 0;
    void operations(Operations& ops) override {
        // Toggles rather than clears, so a call made while selection mode is off would switch it
        // on. The call count lets tests prove that the panel calls it only when needed.
        ops.op("selectCharacters", [this] {
            ++calls;
            CharacterManager::selectionMode = !CharacterManager::selectionMode;
        });
    }
};

class MobileTest : public ::testing::Test {
protected:
    // The buttons and their images are in place before the panel wakes, and the final step runs
    // its start, so each test begins with a panel that is already running.
    void SetUp() override {
        CamController::movespeed = 10;
        // A height of 30 lies between the limits of 19 and 40, so short pans in the tests do not
        // meet them.
        cam = w.object("Main Camera", {0, 30, -50});
        cam->setTag("MainCamera");
        cam->add<Camera>();
        manager = w.object("Manager");
        army = manager->add<FakeArmyCommand>();
        GameObject* panel = w.object("Mobile");
        buttons = w.scene().create("Buttons", panel);
        deployButton = w.scene().create("Deploy units button", buttons);
        deployButton->add<Image>();
        modeButton = w.scene().create("Switch selection mode button", buttons);
        modeImage = modeButton->add<Image>();
        mobile = panel->add<Mobile>();
        // Named sprites let a test tell by name which image the mode button shows.
        mobile->moveUnits.name = "Move units";
        mobile->selectUnits.name = "Select units";
        w.wake(manager);
        w.wake(cam);
        w.wake(panel);
        w.step();  // start
    }
    Image* deployImage() { return deployButton->get<Image>(); }

    test::World w;
    GameObject* cam = nullptr;
    GameObject* manager = nullptr;
    GameObject* buttons = nullptr;
    GameObject* deployButton = nullptr;
    GameObject* modeButton = nullptr;
    Image* modeImage = nullptr;
    FakeArmyCommand* army = nullptr;
    Mobile* mobile = nullptr;
};

TEST_F(MobileTest, DirectionTextsAreExact) {
    struct Case {
        const char* text;
        // A pointer to member selects which of the four flags this text should change.
        bool Mobile::*flag;  // null: nothing changes
    };
    const Case cases[] = {
        {"right", &Mobile::moveRight}, {"left", &Mobile::moveLeft}, {"up", &Mobile::moveUp},
        {"down", &Mobile::moveDown},   {"Up", nullptr},             {"UP", nullptr},
        {"up ", nullptr},              {"", nullptr},               {"forward", nullptr},
    };
    bool Mobile::*all[] = {&Mobile::moveRight, &Mobile::moveLeft, &Mobile::moveUp, &Mobile::moveDown};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        mobile->call("moveCameraButtonDown", OpArg::ofString(c.text));
        // With a null flag the comparison is false for all four, so an unknown text must set
        // nothing. Matching is exact: "Up" and "up " with a trailing space are both ignored.
        for (auto f : all) EXPECT_EQ(mobile->*f, f == c.flag);
        // All flags are raised first so that the button-up call can be seen to clear just the
        // matching one and leave the other three set.
        for (auto f : all) mobile->*f = true;
        mobile->call("moveCameraButtonUp", OpArg::ofString(c.text));
        for (auto f : all) EXPECT_EQ(mobile->*f, f != c.flag);
        for (auto f : all) mobile->*f = false;
    }
}

TEST_F(MobileTest, HeldDirectionsPanAlongTheCamerasOwnAxes) {
    // Pitch and yaw are both non-zero, so movement along world axes would not match the expected
    // vectors.
    cam->setRotation(Quat::euler(38, 30, 0));
    struct Case {
        const char* direction;
        Vec3 localMove;
    };
    for (Case c : {Case{"left", {-1, 0, 0}}, Case{"right", {1, 0, 0}}, Case{"up", {0, 1, 0}},
                   Case{"down", {0, -1, 0}}}) {
        SCOPED_TRACE(c.direction);
        Vec3 before = cam->position();
        mobile->moveCameraButtonDown(c.direction);
        w.step(1, kDt);
        mobile->moveCameraButtonUp(c.direction);
        Vec3 moved = cam->position() - before;
        // The rotation carries the local direction into world space; one frame at speed 10 covers
        // 0.2 units.
        Vec3 want = cam->rotation() * c.localMove * kStep;
        EXPECT_NEAR(moved.x, want.x, 1e-4);
        EXPECT_NEAR(moved.y, want.y, 1e-4);
        EXPECT_NEAR(moved.z, want.z, 1e-4);
    }
}

TEST_F(MobileTest, LeftAndRightTogetherCancel) {
    // Both flags stay set together; neither press replaces the other, and their movements add up
    // to zero.
    mobile->moveCameraButtonDown("left");
    mobile->moveCameraButtonDown("right");
    Vec3 before = cam->position();
    w.step(10, kDt);
    EXPECT_NEAR(cam->position().x, before.x, 1e-4);
    EXPECT_NEAR(cam->position().z, before.z, 1e-4);
}

TEST_F(MobileTest, HeightLimitsActBeforeEachStep) {
    struct Case {
        const char* direction;
        float startY;
        float afterOne, afterTwo;
    };
    // The limit is applied to the height before the step is added, so the camera may rest one step
    // beyond it. From 39.9 going up, the first frame gives 40.1; the second pulls that back to 40
    // and adds 0.2, ending at 40.2. Going down from 19.1 gives 18.9, then 19 - 0.2 = 18.8.
    const Case cases[] = {
        {"up", 45, 40 + kStep, 40 + kStep},  // put at 40, then one step up; pulled back next time
        {"up", 39.9f, 39.9f + kStep, 40 + kStep},
        {"up", 30, 30 + kStep, 30 + 2 * kStep},
        {"down", 15, 19 - kStep, 19 - kStep},
        {"down", 19.1f, 19.1f - kStep, 19 - kStep},
        {"down", 30, 30 - kStep, 30 - 2 * kStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " from " << c.startY);
        // A non-zero x shows whether pulling the height back disturbs the other coordinates.
        cam->setPosition({3, c.startY, -50});
        mobile->moveCameraButtonDown(c.direction);
        w.step(1, kDt);
        EXPECT_NEAR(cam->position().y, c.afterOne, 1e-4);
        w.step(1, kDt);
        EXPECT_NEAR(cam->position().y, c.afterTwo, 1e-4);
        EXPECT_NEAR(cam->position().x, 3, 1e-4);
        EXPECT_NEAR(cam->position().z, -50, 1e-4);
        mobile->moveCameraButtonUp(c.direction);
    }
}

// The press made while the camera is disabled is remembered, so movement starts as soon as
// camEnabled returns. The five idle frames are not made up: the first enabled frame moves a single
// step.
TEST_F(MobileTest, HeldDirectionWaitsForTheCameraToBeEnabled) {
    Mobile::camEnabled = false;
    mobile->moveCameraButtonDown("right");
    w.step(5, kDt);
    EXPECT_NEAR(cam->position().x, 0, 1e-5);
    Mobile::camEnabled = true;
    w.step(1, kDt);
    EXPECT_NEAR(cam->position().x, kStep, 1e-4);
}

TEST_F(MobileTest, ButtonsHideBehindStartPanelSettingsMenuAndResult) {
    GameObject* startPanel = w.object("Start panel");
    GameObject* settingsMenu = w.object("Settings menu content");
    startPanel->setActive(false);
    settingsMenu->setActive(false);
    // The panel reads these static pointers, so the test's own objects take the place of the real
    // menus. Both start inactive, which gives a baseline with the buttons showing.
    Manager::StartMenu = startPanel;
    Settings::settingsMenu = settingsMenu;
    w.step();
    EXPECT_TRUE(buttons->activeSelf());

    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"start panel", [&](bool on) { startPanel->setActive(on); }},
        {"settings menu", [&](bool on) { settingsMenu->setActive(on); }},
        {"victory", [](bool on) { Manager::victory = on; }},
        {"game over", [](bool on) { Manager::gameOver = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(true);
        w.step();
        EXPECT_FALSE(buttons->activeSelf());
        // A second frame under the same condition catches code that would flip the buttons every
        // frame instead of keeping them hidden.
        w.step();
        EXPECT_FALSE(buttons->activeSelf());
        // Each condition is undone before the next, so every case proves that it hides the buttons
        // on its own.
        c.set(false);
        w.step();
        EXPECT_TRUE(buttons->activeSelf());
    }
}

TEST_F(MobileTest, MoveModeButtonShowsOnlyInSelectionModeAndSwapsItsImage) {
    w.step();
    EXPECT_FALSE(modeButton->activeSelf());
    CharacterManager::selectionMode = true;
    // Visibility follows selectionMode only when a frame runs, hence a step after each change of
    // the flag.
    w.step();
    EXPECT_TRUE(modeButton->activeSelf());

    mobile->call("switchSelectionMode");
    EXPECT_TRUE(Mobile::selectionModeMove);
    // The image shows the mode just entered: "Move units" when selectionModeMove turns true,
    // "Select units" when it turns false.
    EXPECT_EQ(modeImage->sprite.name, "Move units");
    mobile->call("switchSelectionMode");
    EXPECT_FALSE(Mobile::selectionModeMove);
    EXPECT_EQ(modeImage->sprite.name, "Select units");

    CharacterManager::selectionMode = false;
    w.step();
    EXPECT_FALSE(modeButton->activeSelf());
}

TEST_F(MobileTest, DeployModeTintsItsButtonAndTakesTheCamera) {
    mobile->call("toggleDeployMode");
    EXPECT_TRUE(Mobile::deployMode);
    EXPECT_FALSE(Mobile::camEnabled);
    EXPECT_EQ(deployImage()->color, (Color{0, 1, 1, 1}));
    EXPECT_EQ(army->calls, 0);  // selection mode was off

    // Deploy mode has disabled the camera, so a held direction must not pan it.
    mobile->moveCameraButtonDown("left");
    w.step(3, kDt);
    EXPECT_NEAR(cam->position().x, 0, 1e-5);

    mobile->call("toggleDeployMode");
    EXPECT_FALSE(Mobile::deployMode);
    EXPECT_TRUE(Mobile::camEnabled);
    EXPECT_EQ(deployImage()->color, (Color{1, 1, 1, 1}));
}

TEST_F(MobileTest, DeployModeSwitchesSelectionModeOff) {
    CharacterManager::selectionMode = true;
    mobile->toggleDeployMode();
    EXPECT_EQ(army->calls, 1);
    EXPECT_FALSE(CharacterManager::selectionMode);
    // The camera must stay disabled even though selection mode was switched off during the same
    // call.
    EXPECT_FALSE(Mobile::camEnabled);
    mobile->toggleDeployMode();
    EXPECT_EQ(army->calls, 1);  // going off leaves selection alone
}

TEST_F(MobileTest, StartClearsDeployModeButKeepsADisabledCamera) {
    // The flags are set before the second panel wakes, so its start meets them as leftovers. Start
    // resets deployMode alone; camEnabled and selectionModeMove keep their values.
    Mobile::deployMode = true;
    Mobile::camEnabled = false;  // the last battle ended like this
    Mobile::selectionModeMove = true;
    GameObject* panel = w.object("Mobile");
    panel->add<Mobile>();
    w.wake(panel);
    w.step();
    EXPECT_FALSE(Mobile::deployMode);
    EXPECT_FALSE(Mobile::camEnabled);
    EXPECT_TRUE(Mobile::selectionModeMove);
}

TEST_F(MobileTest, MissingButtonsAreReportedAndTheCameraStillMoves) {
    w.scene().remove(buttons);
    w.step();
    mobile->moveCameraButtonDown("right");
    w.step(2, kDt);
    // Two frames still give two full steps, 0.4 units, so the absent buttons do not cut the update
    // short before the camera moves.
    EXPECT_NEAR(cam->position().x, 2 * kStep, 1e-4);
    // The log must name the object that was not found, quotes included.
    EXPECT_TRUE(log::contains("\"Buttons\""));
}

}  // namespace
}  // namespace bf
