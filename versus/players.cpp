/*
 * Finds a player's camera, HUD and input starting from the player's root object. The lookups go
 * through the child named by names::kCamera and give null or false when it is absent, so callers
 * must check.
 */
#include "versus/players.h"

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "shared/names.h"
#include "versus/character_manager_multiplayer.h"

namespace bf::versus {

namespace {

// Player 2 plays with the arrows, Enter and Delete.
constexpr KeyMap kPlayer2Keys[] = {{"space", "return"}, {"x", "delete"}, {"w", "up"},
                                   {"a", "left"},       {"s", "down"},   {"d", "right"}};

}  // namespace

GameObject& playerOf(GameObject& o) {
    GameObject* p = &o;
    while (p->parent()) p = p->parent();
    return *p;
}

Camera* playerCamera(GameObject& player) {
    GameObject* c = player.child(names::kCamera);
    return c ? c->get<Camera>() : nullptr;
}

bool cameraShown(GameObject& player) {
    GameObject* c = player.child(names::kCamera);
    return c && c->activeInHierarchy();
}

GameObject* hudObject(GameObject& player, std::string_view name) {
    GameObject* c = player.child(names::kCamera);
    return c ? c->findInChildren(name) : nullptr;
}

InputView playerInput(GameObject& player) {
    const Input& in = player.scene().engine().input();
    Camera* cam = playerCamera(player);
    if (!cam) return InputView(in);
    // A player object without an army command falls through to the default keys, as the host does.
    // The host flag has to be set before this is asked, or player 1 would get player 2's keys.
    auto* command = player.get<CharacterManagerMultiplayer>();
    if (command && !command->host) return InputView(in, cam->pixelRect(), kPlayer2Keys, std::size(kPlayer2Keys));
    return InputView(in, cam->pixelRect());
}

// The rectangle is x, y, width, height in fractions of the screen; x = 0 counts as the right half.
Rect screenHalf(float x) { return x < 0 ? Rect{0, 0, 0.5f, 1} : Rect{0.5f, 0, 0.5f, 1}; }

}  // namespace bf::versus
