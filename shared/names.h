#pragma once
// Scene objects that several behaviours find by name.
namespace bf::names {
inline constexpr const char* kManager = "Manager";
inline constexpr const char* kMobile = "Mobile";
inline constexpr const char* kMobileMultiplayer = "Mobile multiplayer";
inline constexpr const char* kGameManagerMultiplayer = "GameManagerMultiplayer";
inline constexpr const char* kTarget = "target";
inline constexpr const char* kCamera = "Camera";
}  // namespace bf::names
