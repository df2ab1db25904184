#pragma once
// The viewer of a replay being watched in the window: the devices' input
// (not the battle's) moves a free main camera, pauses and sets the speed,
// and presses the buttons of the HUD's "Replay controls" bar.
namespace bf {

class Engine;

class ReplayViewer {
public:
    explicit ReplayViewer(Engine& engine) : engine_(engine) {}
    // Once per drawn frame, `realSeconds` after the last.
    void frame(double realSeconds);
    // After the frame's steps: the main camera where the viewer has it.
    void show();

private:
    Engine& engine_;
    float yaw_ = 0, pitch_ = 0;
    bool anglesSet_ = false;
    bool viewerStarted_ = false;
};

}  // namespace bf
