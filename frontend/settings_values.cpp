/*
 * Defines the shared menu reference and declares it with an empty default.
 */
#include "frontend/settings.h"
#include "platform/engine/process_values.h"

namespace bf {

ObjectRef Settings::settingsMenu;

void Settings::declareValues() { values::declare("Settings.settingsMenu", settingsMenu, ObjectRef{}); }

}  // namespace bf
