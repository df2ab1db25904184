#pragma once
// The touch control panel of single-player battles, on the object named
// "Mobile" (whose presence tells the rest of the game that touch controls
// are on). Four held direction buttons pan the camera; two more switch
// deploy mode and the move mode of selection.
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Mobile : public Behaviour {
    BF_BEHAVIOUR(Mobile)
public:
    static bool camEnabled;
    static bool deployMode;
    static bool selectionModeMove;
    static void declareValues();

    void fields(Fields& f) override;
    void operations(Operations& ops) override;
    void start() override;
    void update() override;

    // Bound to the panel's buttons; toggleDeployMode is also called by the army command.
    void moveCameraButtonDown(const std::string& direction);
    void moveCameraButtonUp(const std::string& direction);
    void toggleDeployMode();
    void switchSelectionMode();

    bool moveRight = false, moveLeft = false, moveUp = false, moveDown = false;
    ObjectRef buttons;                    // "Buttons", found at start
    ObjectRef switchSelectionModeButton;  // "Switch selection mode button", found at start
    SpriteRef moveUnits;                  // move-mode button image while move mode is on
    SpriteRef selectUnits;                // ... and while it is off
};

}  // namespace bf
