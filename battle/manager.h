#pragma once
// The battle manager: runs one single-player battle from the scene's start
// to its result. Finds its HUD by name, measures both sides' castles every
// frame, decides victory and defeat, and serves the HUD buttons.
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Manager : public Behaviour {
    BF_BEHAVIOUR(Manager)
public:
    // Process-wide values; the start step resets all but StartMenu, which it finds again.
    static int totalPlayers;
    static bool gameOver;
    static bool victory;
    static bool isSurrenderd;
    static ObjectRef StartMenu;
    static void declareValues();

    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void start() override;
    void update() override;
    void onGUI() override;

    // Set in the scene editor.
    float fadespeed = 1;
    GuiStyle minimap;
    ObjectRef Minimap;
    bool showMinimap = true;
    std::vector<ObjectRef> boxes;
    SoundRef winingSound, losingSound;
    ObjectRef leftButton, rightButton, upButton, downButton, deployUnitButton;
    ObjectRef charSelectButton, SettButton, surrenderButton, showHideUnitButton, pauseButton,
        playerCastleHealth, enemyCastleHealth, topBar, goldView;
    ObjectRef goldBg, ResetButton, playButton, box;
    ObjectRef pausePanel, tutorial;

    // Found by name at start.
    ObjectRef characterButtons, showHideUnitsButton, showHideMinimapButton, unitsLabel;
    ObjectRef playerCastleStrengthText, enemyCastleStrengthText;
    ObjectRef playerCastleStrengthBar, enemyCastleStrengthBar;
    ObjectRef GameOverMenu, VictoryMenu, GamePanel, missionPanel;

    // Run time.
    bool fading = false;
    float alpha = 0;
    float playerCastleStrength = 0, enemyCastleStrength = 0;
    float playerCastleStrengthStart = 0, enemyCastleStrengthStart = 0;

    void startGame();
    void Play();
    void Pause();
    void Resume();
    void Restart();
    void Next();
    void Mainmenu();
    void Reset();
    void surrender();
    void showHideUnits();
    void showHideMinimap();
    void openMissionPanel();
    void Info();
    void InfoQuit();
    void endGame();
    void ToggleUI(bool toggle);

    // Whether Play has started the battle; a troop placed from then on joins it at once.
    bool battleRunning() const { return running_; }
    static void joinBattle(GameObject& unit);

    Sequence levelComplete();
    Sequence levelFail();
    Sequence freez();

private:
    void GetCastleStrength();
    bool startRoutine();
    bool minimapAllowed() const;

    bool started_ = false;     // the start routine got through
    bool running_ = false;     // Play has switched the troops and the waves on
    bool failStarted_ = false;  // each end sequence is started once per battle
    bool completeStarted_ = false;
};

}  // namespace bf
