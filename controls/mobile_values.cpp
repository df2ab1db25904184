/*
 * Defines Mobile's static mode flags and declares them as process values. The declared defaults
 * repeat the initializers, so change both together.
 */
#include "controls/mobile.h"
#include "platform/engine/process_values.h"

namespace bf {

bool Mobile::camEnabled = true;
bool Mobile::deployMode = false;
bool Mobile::selectionModeMove = false;

void Mobile::declareValues() {
    values::declare("Mobile.camEnabled", camEnabled, true);
    values::declare("Mobile.deployMode", deployMode, false);
    values::declare("Mobile.selectionModeMove", selectionModeMove, false);
}

}  // namespace bf
