#pragma once
// How the two players of a split-screen battle share the machine. A player
// object carries the match manager and the army command; its child
// "Camera" draws the player's half of the screen and holds the player's
// HUD canvas, so every HUD object of a player is found under that child.
// The player standing at x < 0 on the field plays on the left half.
#include <string_view>

#include "platform/engine/input_view.h"

namespace bf {

class Camera;
class GameObject;
class Scene;

namespace versus {

// The player object a behaviour's object belongs to: the root of its tree.
GameObject& playerOf(GameObject& o);
// The Camera on the player's child "Camera"; null when there is none.
Camera* playerCamera(GameObject& player);
// The player's child "Camera" is shown.
bool cameraShown(GameObject& player);
// A named object of the player's HUD (under its child "Camera"), shown or
// not; null when there is none.
GameObject* hudObject(GameObject& player, std::string_view name);
// The player's share of the input: the pointer while it is in the player's
// half, player 1's keys for the host, player 2's (arrows, Enter, Delete)
// otherwise. The whole screen when the player has no camera.
InputView playerInput(GameObject& player);
// The normalised screen half of the player at field position x.
Rect screenHalf(float x);

}  // namespace versus
}  // namespace bf
