#pragma once
// How the two players of a split-screen battle share the machine. A player
// object carries the match manager and the army command; its child
// "Camera" draws the player's half of the screen and holds the player's
// HUD canvas, so every HUD object of a player is found under that child.
// The player standing at x < 0 on the field plays on the left half.
#include <string_view>

#include "platform/engine/input_view.h"
#include "platform/engine/math.h"

namespace bf {

class Camera;
class GameObject;
class Scene;

namespace versus {

// The two sides' colours: full red and blue for bars and warnings, softer
// bodies and flags on the field, and lighter lines for the dark graph area.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kPlayer1Body{0.85f, 0.2f, 0.15f, 1};
constexpr Color kPlayer2Body{0.2f, 0.4f, 0.9f, 1};
constexpr Color kRedLine{1, 0.38f, 0.3f, 1};
constexpr Color kBlueLine{0.35f, 0.6f, 1, 1};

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
