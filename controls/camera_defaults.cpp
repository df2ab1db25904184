/*
 * Fills CamController's shared statics from this object's fields, one by one, where they are still
 * 0.
 */
#include "controls/camera_defaults.h"

#include "controls/cam_controller.h"

namespace bf {

void CameraDefaults::fields(Fields& f) {
    f.field("movespeed", movespeed);
    f.field("zoomSpeed", zoomSpeed);
    f.field("mouseSensitivity", mouseSensitivity);
    f.field("clampAngle", clampAngle);
}

void CameraDefaults::awake() {
    // Zero counts as unset: with movespeed 0 and clampAngle 60, only movespeed is replaced.
    if (CamController::movespeed == 0) CamController::movespeed = movespeed;
    if (CamController::zoomSpeed == 0) CamController::zoomSpeed = zoomSpeed;
    if (CamController::mouseSensitivity == 0) CamController::mouseSensitivity = mouseSensitivity;
    if (CamController::clampAngle == 0) CamController::clampAngle = clampAngle;
}

}  // namespace bf
