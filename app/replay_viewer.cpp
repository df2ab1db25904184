/*
 * Lets the person watching a replay fly the camera and control the playback. frame() reads the
 * viewer's input and changes the speed, the pause state and the stored camera pose; show() then
 * puts that pose on the scene's camera. Camera movement waits until show() has run once during the
 * replay, so the first frame handles just the playback keys and buttons. When no replay is being
 * watched, show() clears both flags, and the next replay takes its angles afresh.
 */
#include "app/replay_viewer.h"

#include <algorithm>
#include <functional>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/replays.h"
#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_rect.h"
#include "shared/names.h"

namespace bf {

namespace {

constexpr float kMoveSpeed = 30;     // world units per real second
constexpr float kTurnSpeed = 90;     // degrees per real second (keys)
constexpr float kMouseTurn = 2.5f;   // degrees per unit of mouse axis
constexpr float kZoomStep = 4;       // world units per wheel notch

// The replay bar's button under a live press. The bar takes no pointer
// events of its own, so that it never stands in the way of a recorded click.
Button* replayButtonAt(Scene& scene, Vec2 p) {
    GameObject* bar = scene.find(names::kReplayControls);
    if (!bar || !bar->activeInHierarchy()) return nullptr;
    Button* found = nullptr;
    // Walks the bar depth first and lets later hits replace earlier ones, so a button nested in
    // another wins over its parent.
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        Button* b = o.get<Button>();
        UiRect* r = o.get<UiRect>();
        if (b && r && r->shown() && r->screenRect().contains(p)) found = b;
        for (GameObject* c : o.children()) visit(*c);
    };
    visit(*bar);
    return found;
}

}  // namespace

void ReplayViewer::frame(double realSeconds) {
    Replays& r = engine_.replays();
    Input& in = r.viewerInput();
    r.useFreeCamera(true);
    const float t = static_cast<float>(realSeconds);

    if (in.keyPressed("space") || in.keyPressed("p")) r.togglePause();
    if (in.keyPressed("1")) r.setSpeed(1);
    if (in.keyPressed("2")) r.setSpeed(2);
    if (in.keyPressed("4")) r.setSpeed(4);
    if (in.buttonPressed(PointerButton::Primary))
        if (Button* b = replayButtonAt(engine_.scene(), in.pointer())) b->click();

    if (viewerStarted_) {
        CameraPose& cam = r.viewerCamera();
        // The angles are read from the pose once and then kept here, so that turning adds to plain
        // yaw and pitch instead of converting the rotation back each frame.
        if (!anglesSet_) {
            Vec3 e = cam.rotation.eulerAngles();
            // Euler angles may come as 0 to 360, while the clamp below needs signed ones: 350
            // becomes -10.
            pitch_ = e.x > 180 ? e.x - 360 : e.x;
            yaw_ = e.y;
            anglesSet_ = true;
        }
        if (in.key("q")) yaw_ -= kTurnSpeed * t;
        if (in.key("e")) yaw_ += kTurnSpeed * t;
        if (in.button(PointerButton::Middle) || in.button(PointerButton::Secondary)) {
            yaw_ += in.axis("Mouse X") * kMouseTurn;
            pitch_ = std::clamp(pitch_ - in.axis("Mouse Y") * kMouseTurn, -10.0f, 89.0f);
        }
        cam.rotation = Quat::euler(pitch_, yaw_, 0);
        // Moves on the ground plane, whatever the pitch.
        const Quat flat = Quat::euler(0, yaw_, 0);
        // Opposite keys cancel out. With t at 1/60, one key moves the camera 30 / 60 = 0.5 units.
        Vec3 move{0, 0, 0};
        if (in.key("w") || in.key("up")) move = move + flat * Vec3::forward();
        if (in.key("s") || in.key("down")) move = move - flat * Vec3::forward();
        if (in.key("d") || in.key("right")) move = move + flat * Vec3::right();
        if (in.key("a") || in.key("left")) move = move - flat * Vec3::right();
        cam.position = cam.position + move * (kMoveSpeed * t);
        // An axis value of 0.1 gives 0.1 * 10 * 4 = 4 units. Zoom follows the view direction,
        // pitch included, and is not scaled by time.
        const float zoom = in.axis("Mouse ScrollWheel") * 10 * kZoomStep;
        cam.position = cam.position + (cam.rotation * Vec3::forward()) * zoom;
        // Limits the height after both the keys and the zoom have moved the camera.
        cam.position.y = std::max(cam.position.y, 2.0f);
    }
    // Stays last, after every read of this frame's input above.
    in.beginFrame();
}

void ReplayViewer::show() {
    Replays& r = engine_.replays();
    if (!r.watching()) {
        anglesSet_ = viewerStarted_ = false;
        return;
    }
    r.showViewerCamera(engine_.scene());
    viewerStarted_ = true;
}

}  // namespace bf
