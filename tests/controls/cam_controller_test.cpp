// The desktop camera: key panning along its own axes, turning with the
// middle button (pitch clamp, the inverted "Mouse Y"), wheel zoom, and
// standing still in touch scenes.
#include <gtest/gtest.h>

#include "controls/cam_controller.h"
#include "platform/engine/input.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Drives a CamController frame by frame with simulated keys, pointer motion and wheel, and
// compares the camera's pose with hand-worked numbers. The speeds, sensitivity and clamp are
// static, so SetUp writes them for each test, and a test that needs others changes them before it
// builds its camera. camera() poses the object, adds the controller and runs its start step;
// frameWithMotion then plays one frame of input. Turning needs the middle button held, while keys
// and wheel act without it.
constexpr double kDt = 0.02;

void expectNear(Vec3 got, Vec3 want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The world is a member, so it is constructed before SetUp runs and the static values written
// there stay in force for the test body.
class CamControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CamController::movespeed = 10;
        CamController::zoomSpeed = 100;
        CamController::mouseSensitivity = 50;
        CamController::clampAngle = 60;
    }

    // A camera at `pos` whose scene rotation is `euler`, optionally under a parent.
    CamController* camera(Vec3 pos, Vec3 euler, GameObject* parent = nullptr) {
        cam = w.scene().create("Main Camera", parent);
        cam->setLocalPosition(pos);
        // The pose is set before the controller starts, because start takes rotationX and
        // rotationY from it.
        cam->setLocalRotation(Quat::euler(euler));
        auto* c = cam->add<CamController>();
        w.wake(cam);
        w.step();  // start
        return c;
    }
    Input& in() { return w.engine().input(); }
    // One frame with the pointer moved by (dx, dy) pixels.
    void frameWithMotion(float dx, float dy) {
        // The motion is added to the current pointer position, so successive calls build on each
        // other and dx, dy are true differences.
        in().setPointer(in().pointer() + Vec2{dx, dy});
        w.step(1, kDt);
        in().beginFrame();
    }

    test::World w;
    GameObject* cam = nullptr;
};

// The camera is pitched 38 and yawed 90 degrees so that its own axes differ from the world's; "w"
// must follow the tilted up axis, not world y or the view direction.
TEST_F(CamControllerTest, KeysPanAlongTheCamerasOwnAxes) {
    struct Case {
        std::vector<std::string> keys;
        Vec3 localMove;  // per second, in the camera's axes
    };
    const Case cases[] = {
        {{"a"}, {-1, 0, 0}}, {{"d"}, {1, 0, 0}}, {{"w"}, {0, 1, 0}},
        {{"s"}, {0, -1, 0}}, {{"a", "d"}, {0, 0, 0}}, {{"w", "d"}, {1, 1, 0}},
    };
    camera({0, 30, 0}, {38, 90, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0] + (c.keys.size() > 1 ? "+" + c.keys[1] : ""));
        Vec3 before = cam->position();
        for (auto& k : c.keys) in().setKey(k, true);
        w.step(5, kDt);  // 0.1 s at 10 units per second
        for (auto& k : c.keys) in().setKey(k, false);
        in().beginFrame();
        Vec3 want = cam->rotation() * c.localMove;
        // 10 units per second for 0.1 s is 1 unit, hence the factor 1. Diagonals are not
        // normalised: "w" with "d" covers about 1.41 units.
        expectNear(cam->position() - before, want * 1.0f);
    }
}

TEST_F(CamControllerTest, WheelZoomsAlongTheViewDirection) {
    camera({0, 30, 0}, {38, 0, 0});
    Vec3 before = cam->position();
    in().addScroll(2);  // axis 0.2
    w.step(1, kDt);
    in().beginFrame();
    // Axis 0.2 times 0.02 s times zoomSpeed 100 gives 0.4 units along forward.
    expectNear(cam->position() - before, cam->forward() * (0.2f * kDt * 100));
}

TEST_F(CamControllerTest, WithNoSettingsNothingMovesAndTheFirstTurnLevelsThePitch) {
    // With a clamp of 0 the permitted pitch range shrinks to 0 alone, so the first turn takes the
    // pitch from 38 to 0. Zero sensitivity leaves the yaw at 20 in spite of the motion.
    CamController::movespeed = CamController::zoomSpeed = CamController::mouseSensitivity =
        CamController::clampAngle = 0;
    auto* c = camera({0, 30, 0}, {38, 20, 0});
    Vec3 before = cam->position();
    for (const char* k : {"a", "d", "w", "s"}) in().setKey(k, true);
    in().addScroll(3);
    in().setButton(PointerButton::Middle, true);
    frameWithMotion(40, 25);
    expectNear(cam->position(), before);
    EXPECT_FLOAT_EQ(c->rotationX, 0);
    EXPECT_NEAR(cam->eulerAngles().x, 0, 1e-3);
    EXPECT_NEAR(cam->eulerAngles().y, 20, 1e-3);
}

TEST_F(CamControllerTest, MouseUpLowersThePitchAndMouseRightRaisesTheYaw) {
    auto* c = camera({0, 30, 0}, {30, 10, 0});
    in().setButton(PointerButton::Middle, true);
    frameWithMotion(20, 10);  // axes 2 and 1
    // Ten pixels make one axis unit. The pitch goes from 30 to 29 and the yaw from 10 to 12.
    EXPECT_NEAR(c->rotationX, 30 - 50 * 1 * kDt, 1e-3);
    EXPECT_NEAR(c->rotationY, 10 + 50 * 2 * kDt, 1e-3);
    EXPECT_NEAR(cam->eulerAngles().x, c->rotationX, 1e-3);
    EXPECT_NEAR(cam->eulerAngles().y, c->rotationY, 1e-3);
}

TEST_F(CamControllerTest, PitchStaysWithinTheClampAngle) {
    auto* c = camera({0, 30, 0}, {30, 0, 0});
    in().setButton(PointerButton::Middle, true);
    // Axis -200 would add 200 degrees to the pitch of 30; the clamp stops it at 60.
    frameWithMotion(0, -2000);  // far down
    EXPECT_FLOAT_EQ(c->rotationX, 60);
    // Axis 500 would take 500 degrees off, from 60 to -440, and the clamp holds it at -60. The
    // Euler angle reads back as 300, the same turn in the 0 to 360 range.
    frameWithMotion(0, 5000);  // far up
    EXPECT_FLOAT_EQ(c->rotationX, -60);
    EXPECT_NEAR(cam->eulerAngles().x, 300, 1e-3);
}

TEST_F(CamControllerTest, SlightUpwardTiltJumpsToTheClampAtTheFirstTurn) {
    // A pitch of -10 is reported as 350, above the clamp.
    auto* c = camera({0, 30, 0}, {-10, 0, 0});
    // Start stores the reported angle as it is; the clamp acts only once the middle button is
    // held, so even a frame without motion then gives 60.
    EXPECT_NEAR(c->rotationX, 350, 1e-3);
    in().setButton(PointerButton::Middle, true);
    frameWithMotion(0, 0);
    EXPECT_FLOAT_EQ(c->rotationX, 60);
    EXPECT_NEAR(cam->eulerAngles().x, 60, 1e-3);
}

TEST_F(CamControllerTest, KeepsTheScenesOrientationUntilTheMiddleButtonIsHeld) {
    camera({0, 30, 0}, {38, 15, 0});
    Quat scene = cam->rotation();
    in().setKey("d", true);
    frameWithMotion(30, 30);  // motion without the middle button
    EXPECT_EQ(cam->rotation(), scene);
}

TEST_F(CamControllerTest, StartReadsTheTurnRelativeToTheParentAndTheTurnIsInWorldSpace) {
    GameObject* rig = w.scene().create("Rig");
    rig->setRotation(Quat::euler(0, 90, 0));
    auto* c = camera({0, 30, 0}, {20, 0, 0}, rig);
    // The local yaw of 0 is what start stores, although the rig makes the world yaw 90. The first
    // turn writes the stored angles as a world rotation, so the world yaw drops from 90 to 0.
    EXPECT_NEAR(c->rotationY, 0, 1e-3);
    EXPECT_NEAR(cam->eulerAngles().y, 90, 1e-3);
    in().setButton(PointerButton::Middle, true);
    frameWithMotion(0, 0);
    EXPECT_NEAR(cam->eulerAngles().y, 0, 1e-3);
}

TEST_F(CamControllerTest, SecondPlayersCameraIsTurnedByHalfACircleAtItsFirstTurn) {
    struct Case {
        bool multiplayer;
        float x;
        float yaw;
    };
    // Both conditions are needed for the half turn: multiplayer and a negative x give 10 + 180 =
    // 190, and either one alone leaves 10.
    for (Case k : {Case{true, -30, 190}, Case{true, 30, 10}, Case{false, -30, 10}}) {
        SCOPED_TRACE(testing::Message() << "multiplayer " << k.multiplayer << " x " << k.x);
        GameObject* o = w.scene().create("Camera");
        o->setPosition({k.x, 30, 0});
        o->setRotation(Quat::euler(30, 10, 0));
        auto* c = o->add<CamController>();
        // Set before the object wakes, so that start already sees the flag.
        c->multiplayer = k.multiplayer;
        w.wake(o);
        w.step();
        EXPECT_NEAR(o->eulerAngles().y, 10, 1e-3);  // nothing applied at start
        in().setButton(PointerButton::Middle, true);
        frameWithMotion(0, 0);
        in().setButton(PointerButton::Middle, false);
        EXPECT_NEAR(o->eulerAngles().y, k.yaw, 1e-3);
        w.scene().remove(o);
        w.step();
    }
}

TEST_F(CamControllerTest, DoesNothingInATouchScene) {
    for (const char* panel : {"Mobile", "Mobile multiplayer"}) {
        SCOPED_TRACE(panel);
        camera({0, 30, 0}, {38, 0, 0});
        // The panel appears after the camera has started, so a check made only at start would miss
        // it.
        GameObject* p = w.object(panel);
        Vec3 pos = cam->position();
        Quat rot = cam->rotation();
        in().setKey("d", true);
        in().setButton(PointerButton::Middle, true);
        in().addScroll(5);
        frameWithMotion(30, 30);
        in().releaseAll();
        in().beginFrame();
        EXPECT_EQ(cam->position(), pos);
        EXPECT_EQ(cam->rotation(), rot);
        // Panel and camera both go before the next pass, so that each panel name is tested alone.
        w.scene().remove(p);
        w.scene().remove(cam);
        w.step();
    }
}

}  // namespace
}  // namespace bf
