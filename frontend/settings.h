#pragma once
// The settings menu. For now only its process-wide value; the menu itself
// comes with the settings screen.
#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Settings : public Behaviour {
    BF_BEHAVIOUR(Settings)
public:
    // The menu's content: shown exactly while the settings menu is open.
    static ObjectRef settingsMenu;
    static void declareValues();
};

}  // namespace bf
