#pragma once
// Each folder of the game registers its own behaviours and process-wide values.
namespace bf {
class Registry;
void registerBattleBehaviours(Registry& r);
void registerControlsBehaviours(Registry& r);
void registerServicesBehaviours(Registry& r);
void registerFrontendBehaviours(Registry& r);
void registerVersusBehaviours(Registry& r);
}  // namespace bf
