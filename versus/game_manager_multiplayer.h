#pragma once
// The match of the two-player battle, one on each player object beside its
// army command. It holds time still until both players are present, fades
// out the connection screen, keeps the castle-strength HUD from its own
// player's point of view (own castle on the left; player 1 red, player 2
// blue), counts the battle's duration, and - on player 1's object - ends
// the battle once a side's castles are gone. Each shown player then sees
// its own result panel: victory or defeat, duration and kills.
#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/object_ref.h"

namespace bf {

class CharacterManagerMultiplayer;

class GameManagerMultiplayer : public Behaviour {
    BF_BEHAVIOUR(GameManagerMultiplayer)
public:
    static ObjectRef connectionPanel;
    static bool battleEnded;
    static void declareValues();
    // Match managers on shown objects of the scene: the battle runs only at two.
    static int count(Scene& scene);

    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Set in the scene editor.
    float fadespeed = 1;
    ObjectRef cam;

    // Run time.
    ObjectRef leftCastleStrengthText, rightCastleStrengthText, leftCastleStrengthBar, rightCastleStrengthBar;
    float player1CastleStrengthStart = 0, player2CastleStrengthStart = 0;
    float player1CastleStrength = 0, player2CastleStrength = 0;
    bool fading = false;
    float alpha = 1;
    ObjectRef battleResultPanel, battleResultTitle;
    ObjectRef battleResultDuration, battleResultKilledEnemies, battleResultKilledAllies;
    float battleDuration = 0;

    void OnStartLocalPlayer();
    void RpcEndBattle(float player1Castle, float player2Castle, float duration, int player1kills, int player2kills);
    void endBattle(float player1Castle, float player2Castle, float duration, int player1kills, int player2kills);
    void backToMenu();  // plays the two-player battle again
    void mainMenu();
    void GetCastleStrength();
    // This player's result panel is shown (endBattle ran on it).
    bool resultShown() const { return resultShown_; }

private:
    CharacterManagerMultiplayer* command() const;
    GameObject* hud(const char* name);
    void showCastleHud();

    bool resultShown_ = false;
};

}  // namespace bf
