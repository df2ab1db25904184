#pragma once
// Makes the game's behaviours and process-wide values known to the engine.
// Call once before the first Engine is made (main, test worlds).
namespace bf {
class Registry;
void installGame();
void registerGameBehaviours(Registry& r);
}  // namespace bf
