#pragma once
// One player's army command in the two-player battle, on the player object
// beside its match manager. It earns gold over time up to a ceiling, builds
// one button per troop type, deploys the chosen troop where the player
// clicks the ground (on the own half of the field when ownHalfOnly), selects
// own units with a dragged rectangle and keys, charges and drops the bomb
// that kills enemy units in a circle, and keeps the kill counts and the
// kill list. Nothing happens until both players are present.
//
// Each player has its own HUD, pointer half, keys, selection mode and
// move-target marker: two people play at once on one screen.
#include <string>
#include <vector>

#include "battle/troop.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

struct RaycastHit;
class Image;
class Text;
class MobileMultiplayer;

class CharacterManagerMultiplayer : public Behaviour {
    BF_BEHAVIOUR(CharacterManagerMultiplayer)
public:
    // The army commands of a scene, in the order they woke.
    static std::vector<CharacterManagerMultiplayer*> inScene(Scene& scene);

    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void awake() override;
    void start() override;
    void update() override;
    void onGUI() override;
    void onDestroy() override;

    // Set in the scene editor.
    GuiStyle rectangleStyle;
    TemplateRef newUnitEffect;
    SpriteRef cursorTexture;
    SpriteRef cursorTexture1;
    bool highlightSelectedButton = true;
    Color buttonHighlight{1, 0.85f, 0.2f, 1};
    TemplateRef button;
    float bombLoadingSpeed = 0.05f;
    float BombRange = 16;  // kill diameter; also the aiming light's cone angle
    TemplateRef bombExplosion;
    TemplateRef killLabel;
    bool ownHalfOnly = true;
    float maxGold = 1000;
    float addGoldTime = 1;
    int addGold = 10;
    std::vector<Troop> troops;
    float gold = 0;  // the editor value is the starting gold
    bool host = false;
    int player1kills = 0;
    int player2kills = 0;

    // Run time.
    Vec2 mouseDownPos, mouseLastPos;  // pixels, origin bottom left
    bool visible = false;
    bool isDown = false;
    std::vector<ObjectRef> allies;
    int selectedUnit = 0;
    ObjectRef goldWarning, characterList, selectButton, bombLoadingBar, bombButton, bombRange, deployWarning1,
        deployWarning2, killList;
    ComponentRef<Image> goldBar;
    ComponentRef<Text> goldText;
    float bombProgress = 0;
    bool isPlacingBomb = false;
    // This player's selection mode and move-target marker ("target").
    bool selectionMode = false;
    ObjectRef target;

    void enemyUnitKilled(const std::string& tag, const std::string& unitType);
    void selectCharacters();
    void selectUnit(int unit);
    void placeBomb() { isPlacingBomb = true; }

    // Where a player standing at field x `ownX` may deploy, for a hit at
    // `hitX`: 0 there, 1 or 2 the deploy warning to show, -1 neither (the
    // middle strip's edges, or a player standing in the middle).
    static int halfTest(bool ownHalfOnly, float ownX, float hitX);
    // Deploys troop `unit` at `position` for this player (player 2's through
    // CmdSpawnUnit); the caller pays. Null when the troop cannot be made.
    GameObject* deployTroop(Vec3 position, int unit);
    GameObject* CmdSpawnUnit(Vec3 position, int unit);
    void RpcAddTags(GameObject* newTroop, const std::string& tag, const std::string& attackTag,
                    const std::string& attackCastleTag, Color color);
    void CmdSpawnExplosion(Vec3 position);
    void RpcEnemyUnitKilled(const std::string& tag, const std::string& unitType);
    void enemyKilled(const std::string& unitType);
    void AddGold();
    Sequence GoldWarning();
    Sequence deployWrongSideWarning(int half);

private:
    void addCharacterButtons();
    GameObject* hud(const char* name);
    MobileMultiplayer* touchPanel();
    void handlePress(const RaycastHit& hit, bool overUi);
    GameObject* spawnTroop(Vec3 position, int unit);
    void explode(Vec3 position, const char* victims);
    void layOutKillList();

    std::vector<Quat> troopRotations_;
};

}  // namespace bf
