/*
 * The tag strings in one place; eight of them select the units and castles that battleStateHash
 * reads, so a changed value changes which objects it finds.
 */
#pragma once
// Tags the game's objects carry.
namespace bf::tags {
inline constexpr const char* kKnight = "Knight";
inline constexpr const char* kEnemy = "Enemy";
inline constexpr const char* kPlayerCastle = "Player Castle";
// tests/app/cli_test.cpp tags a castle with this string written out literally.
inline constexpr const char* kEnemyCastle = "Enemy Castle";
inline constexpr const char* kBattleGround = "Battle ground";
inline constexpr const char* kEnemySpawnPosition = "Enemy spawn position";
inline constexpr const char* kPlayer1Unit = "Player 1 unit";
inline constexpr const char* kPlayer2Unit = "Player 2 unit";
inline constexpr const char* kPlayer1Castle = "Player 1 castle";
inline constexpr const char* kPlayer2Castle = "Player 2 castle";
inline constexpr const char* kFlag = "Flag";
inline constexpr const char* kUntagged = "Untagged";
inline constexpr const char* kMainCamera = "MainCamera";
}  // namespace bf::tags
