#pragma once
// The closing screen after level 20: its one button leads to the main menu.
#include "platform/engine/behaviour.h"

namespace bf {

class CampaignComplete : public Behaviour {
    BF_BEHAVIOUR(CampaignComplete)
public:
    void operations(Operations& o) override { o.op("MainMenu", [this] { MainMenu(); }); }
    void MainMenu();
};

}  // namespace bf
