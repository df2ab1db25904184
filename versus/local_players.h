#pragma once
// Brings the players of a one-machine two-player battle in, in order: each
// player object in `players` (hidden in the scene) is shown and set up as a
// local player before the next one is, so the first becomes player 1 (red,
// host) and the second player 2 (blue). With `joinSecond` off only the
// first joins: the battle then waits for the other player.
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/object_ref.h"

namespace bf {

class LocalPlayers : public Behaviour {
    BF_BEHAVIOUR(LocalPlayers)
public:
    void fields(Fields& f) override;
    void awake() override;

    std::vector<ObjectRef> players;
    bool joinSecond = true;
};

}  // namespace bf
