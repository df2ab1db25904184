/*
 * Deactivates a single object when the "hide" operation runs.
 */
#include "frontend/hide_panel.h"

#include "platform/engine/game_object.h"

namespace bf {

void HidePanel::hide() {
    // Resolved on each call, so reassigning `panel` takes effect.
    GameObject* p = panel.get();
    (p ? p : &gameObject())->setActive(false);
}

}  // namespace bf
