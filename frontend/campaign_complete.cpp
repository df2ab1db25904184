/*
 * Answers the closing screen's button by loading the main menu scene.
 */
#include "frontend/campaign_complete.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene_list.h"

namespace bf {

void CampaignComplete::MainMenu() { engine().loadScene(SceneList::kMainMenu); }

}  // namespace bf
