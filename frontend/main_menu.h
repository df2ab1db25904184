#pragma once
// The main menu: starts the advertising, leads to the level selection, the
// two-player battle and the settings, opens the store page of the maker and
// the feedback mail, and on Android hands the back key to the exit dialog.
#include "platform/android/android_bridge.h"
#include "platform/engine/behaviour.h"

namespace bf {

class MainMenu : public Behaviour {
    BF_BEHAVIOUR(MainMenu)
public:
    void operations(Operations& o) override;
    void start() override;
    void update() override;

    void Play();
    void MoreGames();
    void FeedBack();
    void TwoPlayers();
    void Quit();

    AndroidHandle exitClass;
    AndroidHandle exitClassObject;

    static constexpr int kLevelSelection = 2;
    static constexpr int kTwoPlayerBattle = 1;
};

// The exit-dialog set-up that both menus run at start on Android: the
// plugin class, its "instance", then "CreateExitDialog" on that object.
void createExitDialog(AndroidHandle& exitClass, AndroidHandle& exitClassObject);

}  // namespace bf
