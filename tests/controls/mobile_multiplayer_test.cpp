// The two-player touch panels: one per half, hidden until both players are
// present and once the result is decided, each moving its own camera and
// keeping its own modes.
#include <gtest/gtest.h>

#include "controls/cam_controller.h"
#include "controls/mobile_multiplayer.h"
#include "platform/ui/image.h"
#include "tests/versus/versus_world.h"

namespace bf::test {
namespace {

EngineConfig touchConfig() {
    EngineConfig c;
    c.touch = true;
    return c;
}

MobileMultiplayer* panel(Versus& v, int n) {
    GameObject* o = v.hud(n, "Mobile multiplayer");
    return o ? o->get<MobileMultiplayer>() : nullptr;
}

TEST(MobileMultiplayer, HiddenWithOnePlayerAndTheCameraStaysPut) {
    Versus v(false, touchConfig());
    ASSERT_NE(panel(v, 1), nullptr);
    GameObject& cam = versus::playerCamera(v.player(1))->gameObject();
    const Vec3 before = cam.position();
    panel(v, 1)->moveCameraButtonDown("up");
    v.run(1);
    EXPECT_FALSE(v.hud(1, "Buttons")->activeSelf());
    EXPECT_EQ(cam.position(), before);
}

TEST(MobileMultiplayer, EachPanelMovesItsOwnCameraWithoutHeightLimits) {
    Versus v(true, touchConfig());
    EXPECT_TRUE(v.hud(1, "Buttons")->activeSelf());
    GameObject& cam1 = versus::playerCamera(v.player(1))->gameObject();
    GameObject& cam2 = versus::playerCamera(v.player(2))->gameObject();
    const Vec3 other = cam2.position();
    panel(v, 1)->moveCameraButtonDown("up");
    v.run(4);  // far past the single-player ceiling of 40
    EXPECT_GT(cam1.position().y, 40 + CamController::movespeed);
    panel(v, 1)->moveCameraButtonUp("up");
    panel(v, 1)->moveCameraButtonDown("down");
    v.run(6);
    EXPECT_LT(cam1.position().y, 19);
    EXPECT_EQ(cam2.position(), other);
}

TEST(MobileMultiplayer, ModesArePerPlayerAndDeployModeEndsSelection) {
    Versus v(true, touchConfig());
    // Without deploy mode a touch on the field places nothing.
    v.clickField(1, {-20, 0, 0});
    EXPECT_EQ(v.scene().countWithTag("Player 1 unit"), 0u);
    v.command(1).selectCharacters();
    EXPECT_FALSE(panel(v, 1)->camEnabled);
    v.step();
    EXPECT_TRUE(v.hud(1, "Switch selection mode button")->activeSelf());
    EXPECT_FALSE(v.hud(2, "Switch selection mode button")->activeSelf());
    panel(v, 1)->toggleDeployMode();
    EXPECT_TRUE(panel(v, 1)->deployMode);
    EXPECT_FALSE(panel(v, 2)->deployMode);
    EXPECT_FALSE(v.command(1).selectionMode) << "deploy mode switches selection off";
    EXPECT_EQ(v.hud(1, "Deploy units button")->get<Image>()->color, (Color{1, 0, 0, 1}));
    v.clickField(1, {-20, 0, 0});
    EXPECT_EQ(v.scene().countWithTag("Player 1 unit"), 1u);
}

TEST(MobileMultiplayer, HiddenOnceTheResultIsDecided) {
    Versus v(true, touchConfig());
    v.match(1).RpcEndBattle(100, 0, 10, 0, 0);
    v.run(2);
    EXPECT_FALSE(v.hud(1, "Buttons")->activeSelf());
    EXPECT_FALSE(v.hud(2, "Buttons")->activeSelf());
}

}  // namespace
}  // namespace bf::test

namespace bf::test {
namespace {

// Without touch controls each camera answers to its own player's keys, and
// to the wheel only while the pointer is over its own half.
TEST(SplitScreenCamera, EachPlayersKeysAndWheelMoveOnlyItsCamera) {
    Versus v;
    GameObject& cam1 = versus::playerCamera(v.player(1))->gameObject();
    GameObject& cam2 = versus::playerCamera(v.player(2))->gameObject();
    Input& in = v.engine().input();
    struct {
        const char* key;
        int moves;  // the player whose camera moves
    } cases[] = {{"a", 1}, {"w", 1}, {"left", 2}, {"up", 2}};
    for (auto c : cases) {
        const Vec3 p1 = cam1.position(), p2 = cam2.position();
        in.beginFrame();
        in.setKey(c.key, true);
        v.run(0.5);
        in.setKey(c.key, false);
        v.step();
        EXPECT_EQ(cam1.position() != p1, c.moves == 1) << c.key;
        EXPECT_EQ(cam2.position() != p2, c.moves == 2) << c.key;
    }
    const Vec3 p1 = cam1.position(), p2 = cam2.position();
    in.beginFrame();
    in.setPointer({960, 360});  // over player 2's half
    in.addScroll(3);
    v.step();
    EXPECT_EQ(cam1.position(), p1);
    EXPECT_NE(cam2.position(), p2);
}

}  // namespace
}  // namespace bf::test
