/*
 * Adds the frontend's behaviour types to the given registry, then declares the static values of
 * Settings. The types are added on every call, but the values only on the first.
 */
#include "frontend/campaign_complete.h"
#include "frontend/gradient.h"
#include "frontend/hide_panel.h"
#include "frontend/level_selection.h"
#include "frontend/level_thumbnail.h"
#include "frontend/main_menu.h"
#include "frontend/slider_menu.h"
#include "frontend/small_behaviours.h"
#include "frontend/settings.h"
#include "platform/engine/registry.h"
#include "shared/registration.h"

namespace bf {

void registerFrontendBehaviours(Registry& r) {
    r.add<HidePanel>();
    r.add<Settings>();
    r.add<MainMenu>();
    r.add<LevelSelection1>();
    r.add<SliderMenu>();
    r.add<LevelThumbnail>();
    r.add<Gradient>();
    r.add<buttonStats>();
    r.add<SimpleRotation>();
    r.add<csLightControl>();
    r.add<DeleteParticles>();
    r.add<DestroyEffect>();
    r.add<BgSoundScript>();
    r.add<CampaignComplete>();
    // Process-wide values are declared once per process.
    static bool declared = [] {
        // Other frontend classes that gain process-wide values need their declaring call in this
        // lambda, where it cannot run twice.
        Settings::declareValues();
        return true;
    }();
    (void)declared;
}

}  // namespace bf
