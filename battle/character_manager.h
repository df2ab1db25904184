#pragma once
// The army command: troop buttons, gold, placing troops, selection and the
// bomb. For now only its process-wide values; the behaviour comes later.
#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class CharacterManager : public Behaviour {
    BF_BEHAVIOUR(CharacterManager)
public:
    static int gold;
    static int initialGold;
    static bool selectionMode;
    static ObjectRef target;
    static void declareValues();
};

}  // namespace bf
