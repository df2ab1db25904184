#pragma once
// Brings the players of a one-machine two-player battle in, in order: each
// player object of the scene (a hidden root carrying a match manager), in
// scene order, is shown and set up as a local player before the next one
// is, so the first becomes player 1 (red, host) and the second player 2
// (blue).
#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"

namespace bf {

class LocalPlayers : public Behaviour {
    BF_BEHAVIOUR(LocalPlayers)
public:
    void awake() override;
};

}  // namespace bf
