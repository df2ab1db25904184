#pragma once
// The desktop battlefield camera: pans with a/d/w/s, turns while the middle
// button is held and zooms with the wheel. Stands still in touch scenes
// (a "Mobile" or "Mobile multiplayer" object exists), where the touch
// panel moves the camera instead.
#include "platform/engine/behaviour.h"

namespace bf {

class CamController : public Behaviour {
    BF_BEHAVIOUR(CamController)
public:
    // Camera settings, shared by the touch panels; the settings menu loads
    // them from the stored preferences at each scene's start.
    static float movespeed;         // world units per second
    static float zoomSpeed;         // world units per second per wheel axis unit
    static float mouseSensitivity;  // degrees per second per mouse axis unit
    static float clampAngle;        // largest pitch, up and down, degrees
    static void declareValues();

    void fields(Fields& f) override;
    void start() override;
    void update() override;

    bool multiplayer = false;
    // The height band the camera keeps while panning and zooming: never into
    // the ground, never so high that the troops are specks.
    float minHeight = 4;
    float maxHeight = 160;
    float rotationY = 0;  // yaw, degrees
    float rotationX = 0;  // pitch, degrees

private:
    void PcCamera();
    void rotateCamera(float mouseX, float mouseY);
    void keepHeight(Vec3 from);
};

}  // namespace bf
