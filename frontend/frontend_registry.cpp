#include "frontend/hide_panel.h"
#include "frontend/settings.h"
#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerFrontendBehaviours(Registry& r) {
    r.add<HidePanel>();
    r.add<Settings>();
    // Process-wide values are declared once per process.
    static bool declared = [] {
        Settings::declareValues();
        return true;
    }();
    (void)declared;
}

}  // namespace bf
