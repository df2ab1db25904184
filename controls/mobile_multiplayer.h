#pragma once
// The touch control panel of the two-player battle, one in each player's
// half (an object named "Mobile multiplayer" in the player's HUD; its
// presence turns that player's touch controls on). Four held direction
// buttons pan the player's own camera, with no height limits; two more
// switch deploy mode and the move mode of selection. Hidden until both
// players are present and once the battle's result is decided.
//
// Each panel keeps its own modes, so the two players' fingers do not
// switch each other's modes.
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class CharacterManagerMultiplayer;

class MobileMultiplayer : public Behaviour {
    BF_BEHAVIOUR(MobileMultiplayer)
public:
    void fields(Fields& f) override;
    void operations(Operations& ops) override;
    void start() override;
    void update() override;

    void moveCameraButtonDown(const std::string& direction);
    void moveCameraButtonUp(const std::string& direction);
    void toggleDeployMode();
    void switchSelectionMode();

    bool moveRight = false, moveLeft = false, moveUp = false, moveDown = false;
    ObjectRef buttons;                    // "Buttons", found at start
    ObjectRef switchSelectionModeButton;  // "Switch selection mode button", found at start
    SpriteRef moveUnits;
    SpriteRef selectUnits;

    // This player's modes.
    bool camEnabled = true;
    bool deployMode = false;
    bool selectionModeMove = false;

private:
    CharacterManagerMultiplayer* command() const;
};

}  // namespace bf
