#pragma once
// Starting camera settings from the level's own data, for runs where the
// settings menu has not set them. It only fills values that are still 0,
// so the stored preferences win wherever they are loaded.
#include "platform/engine/behaviour.h"

namespace bf {

class CameraDefaults : public Behaviour {
    BF_BEHAVIOUR(CameraDefaults)
public:
    void fields(Fields& f) override;
    void awake() override;

    float movespeed = 20;
    float zoomSpeed = 1200;       // about 2 units per wheel notch at 60 frames a second
    float mouseSensitivity = 300; // about half a degree per pixel at 60 frames a second
    float clampAngle = 80;
};

}  // namespace bf
