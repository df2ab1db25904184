#pragma once
// The army command, on the object "Manager": owns the player's gold, builds
// one button per troop type, places bought troops where the pointer hits the
// battle ground, selects own units with a dragged rectangle, and charges and
// drops the bomb that kills enemies within half its range.
//
// A primary press does one of three things, by mode: places a troop
// (selectionMode and isPlacingBomb off), begins a selection drag
// (selectionMode on), or drops the bomb (isPlacingBomb on).
#include <vector>

#include "battle/troop.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

struct RaycastHit;

class CharacterManager : public Behaviour {
    BF_BEHAVIOUR(CharacterManager)
public:
    static int gold;
    static int initialGold;
    static bool selectionMode;
    static ObjectRef target;
    static void declareValues();

    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void awake() override;
    void start() override;
    void update() override;
    void onGUI() override;

    // Set in the scene editor.
    int startGold = 0;
    std::vector<Troop> troops;  // at least one
    TemplateRef button;         // a troop button: image and outline, a text in its children
    bool highlightSelectedButton = true;
    Color buttonHighlight{1, 0.85f, 0.2f, 1};
    TemplateRef newUnitEffect;
    SoundRef spawnSound;
    SpriteRef cursorTexture;   // pointer outside selection mode
    SpriteRef cursorTexture1;  // pointer in selection mode
    GuiStyle rectangleStyle;
    float bombLoadingSpeed = 0.05f;  // charge per second; charged at 1
    float BombRange = 20;            // kill diameter; also the aiming light's cone angle
    TemplateRef bombExplosion;

    // Found or made at creation and start.
    ObjectRef characterParent;  // "Characters", parent of placed troops
    ObjectRef selectButton;     // "Character selection button"
    ObjectRef characterList;    // "Character buttons"
    ObjectRef goldText;         // "gold text"
    ObjectRef addedGoldText;    // "added gold text"
    ObjectRef goldWarning;      // "gold warning"
    ObjectRef bombLoadingBar;   // "Loading bar"
    ObjectRef bombButton;       // "Bomb button"
    ObjectRef bombRange;        // "Bomb range": the aiming marker with a spot light

    // Run time.
    int selectedUnit = 0;
    float bombProgress = 0;
    bool isPlacingBomb = false;
    Vec2 mouseDownPos;  // screen pixels, origin bottom left
    Vec2 mouseLastPos;
    bool visible = false;  // the selection rectangle is drawn
    bool isDown = false;   // a selection drag is under way
    std::vector<ObjectRef> knights;  // the "Knight" objects, searched every frame

    void selectUnit(int unit);
    void selectCharacters();
    void placeBomb() { isPlacingBomb = true; }

private:
    void addCharacterButtons();
    Sequence GoldWarning();
    bool placeTroop(const RaycastHit& hit);
    void dropBomb(Vec3 point);
    void clearSelection();

    std::vector<Quat> troopRotations_;  // each troop template's own rotation
};

}  // namespace bf
