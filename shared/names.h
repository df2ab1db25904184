#pragma once
// Scene objects that several behaviours find by name.
namespace bf::names {
inline constexpr const char* kManager = "Manager";
inline constexpr const char* kMobile = "Mobile";
inline constexpr const char* kMobileMultiplayer = "Mobile multiplayer";
inline constexpr const char* kGameManagerMultiplayer = "GameManagerMultiplayer";
inline constexpr const char* kTarget = "target";
inline constexpr const char* kCamera = "Camera";
// Parents of spawned copies.
inline constexpr const char* kCharacters = "Characters";
inline constexpr const char* kEnemies = "Enemies";
// Children every unit template carries (the dust is optional).
inline constexpr const char* kHealth = "Health";
inline constexpr const char* kHealthbar = "Healthbar";
inline constexpr const char* kSelectedObject = "selected object";
inline constexpr const char* kDust = "dust";
// Structures whose broken copies stand at a fixed yaw.
inline constexpr const char* kCastleGate = "Castle gate";
inline constexpr const char* kCastleNumberOne = "1";
// The replay viewer's bar on the battle HUD.
inline constexpr const char* kReplayControls = "Replay controls";
}  // namespace bf::names
