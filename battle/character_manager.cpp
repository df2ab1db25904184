/*
 * Turns pointer, keys and buttons into orders for the player's army. Scene objects are looked up
 * by name at creation and start and kept as references, which are resolved again at each use.
 * Every frame then runs a fixed chain: bomb charge, gold label, one ray through the pointer, the
 * press, aiming, the selection drag, the keys and the greying of buttons. The chosen troop index
 * and the two mode flags decide what a press means. The drag's corners and the list of own units
 * are shared with the GUI pass, which turns the drawn rectangle into selected units.
 */
#include "battle/character_manager.h"

#include <string>

#include "battle/army_command.h"
#include "battle/character.h"
#include "battle/manager.h"
#include "battle/unit_rules.h"
#include "controls/mobile.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/physics/physics_world.h"
#include "platform/render/light.h"
#include "platform/ui/button.h"
#include "platform/ui/cursor.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "shared/names.h"
#include "shared/tags.h"

namespace bf {

namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kCyan{0, 1, 1, 1};

// A scene error: reported once; the step that needed it stops there.
void missing(const std::string& what) { log::once("CharacterManager: " + what, "CharacterManager: {}", what); }

// Returns null after logging, so each caller has to stop or skip the step itself.
GameObject* need(const ObjectRef& r, const char* name) {
    GameObject* o = r.get();
    if (!o) missing(std::string("no object \"") + name + "\" (not found or removed)");
    return o;
}

// A null object passes through silently because need has already reported it; only an object that
// lacks the component is logged here. That lets calls be nested as needIn(need(...)) with one
// message per cause.
template <class T>
T* needIn(GameObject* o, const char* name, const char* component) {
    T* c = o ? o->getInChildren<T>(true) : nullptr;
    if (o && !c) missing(std::string("\"") + name + "\" has no " + component);
    return c;
}

// Without this object the static flags of Mobile are ignored, and deploying and dragging do not
// depend on them.
bool mobilePresent(Scene& s) { return s.find(names::kMobile) != nullptr; }

}  // namespace

void CharacterManager::fields(Fields& f) {
    f.field("startGold", startGold);
    f.records("troops", troops);
    f.field("button", button);
    f.field("highlightSelectedButton", highlightSelectedButton);
    f.field("buttonHighlight", buttonHighlight);
    f.field("newUnitEffect", newUnitEffect);
    f.field("spawnSound", spawnSound);
    f.field("cursorTexture", cursorTexture);
    f.field("cursorTexture1", cursorTexture1);
    f.field("rectangleStyle", rectangleStyle);
    f.field("bombLoadingSpeed", bombLoadingSpeed);
    f.field("BombRange", BombRange);
    f.field("bombExplosion", bombExplosion);
}

void CharacterManager::operations(Operations& o) {
    o.opInt("selectUnit", [this](int unit) { selectUnit(unit); });
    o.op("selectCharacters", [this] { selectCharacters(); });
    o.op("placeBomb", [this] { placeBomb(); });
    o.op("GoldWarning", [this] { startSequence(GoldWarning()); });
}

void CharacterManager::awake() {
    characterParent = scene().create("Characters");
    selectButton = scene().find("Character selection button");
    // Looked up before it is hidden, and kept in a static reference through which the hidden
    // marker can still be reached.
    target = scene().find(names::kTarget);
    if (GameObject* marker = need(target, names::kTarget)) marker->setActive(false);
}

void CharacterManager::start() {
    Cursor::setCursor(engine(), cursorTexture, {0, 0}, CursorMode::Auto);
    // Must come before addCharacterButtons, which hands this object to the button builder.
    characterList = scene().find("Character buttons");
    addCharacterButtons();
    gold = startGold;
    // Kept apart from gold, which purchases lower: Manager::Reset copies this value back to refund
    // everything.
    initialGold = startGold;

    // Each is found while shown, then hidden until needed.
    goldText = scene().find("gold text");
    addedGoldText = scene().find("added gold text");
    if (GameObject* o = need(addedGoldText, "added gold text")) o->setActive(false);
    goldWarning = scene().find("gold warning");
    if (GameObject* o = need(goldWarning, "gold warning")) o->setActive(false);
    bombLoadingBar = scene().find("Loading bar");
    bombButton = scene().find("Bomb button");
    bombRange = scene().find("Bomb range");
    if (GameObject* o = need(bombRange, "Bomb range")) o->setActive(false);
    isPlacingBomb = false;
}

void CharacterManager::addCharacterButtons() {
    if (troops.empty()) log::error("CharacterManager on '{}': the troops list is empty", gameObject().name());
    // Sized before the early return below, so an index that is valid in troops is valid here too,
    // with no turn as the default.
    troopRotations_.assign(troops.size(), Quat::identity());
    GameObject* list = need(characterList, "Character buttons");
    if (!list) return;
    // Reads a troop copy's damage and lives from its Character. Returns false and leaves both
    // outputs untouched when there is none.
    const auto stats = [](GameObject& copy, float& damage, float& lives) {
        auto* c = copy.getInChildren<Character>(true);
        if (c) damage = c->damage, lives = c->lives;
        return c != nullptr;
    };
    buildTroopButtons(scene(), troops, *list,
                      {.button = button, .highlight = buttonHighlight, .outlineFirst = highlightSelectedButton,
                       .stats = stats, .unitBehaviour = "Character", .command = this, .missing = missing},
                      troopRotations_);
}

// Stores the index without a range check; update tests it at each press. The choice stands even
// when no button could be highlighted.
void CharacterManager::selectUnit(int unit) {
    if (highlightSelectedButton && !highlightPressedTroopButton(troops, engine().events().selected()))
        missing("the selected UI element has no Outline to highlight");
    selectedUnit = unit;
}

// An early return skips all later steps of the frame: a missing gold label, for example, also
// stops placing, dragging and the greying of buttons.
void CharacterManager::update() {
    // 1. The bomb's charge.
    GameObject* bar = need(bombLoadingBar, "Loading bar");
    Image* barImage = needIn<Image>(bar, "Loading bar", "Image");
    GameObject* bombObject = need(bombButton, "Bomb button");
    Button* bombClick = needIn<Button>(bombObject, "Bomb button", "Button");
    if (!barImage || !bombClick) return;
    // At the default speed of 0.05 per second a full charge of 1 takes 20 seconds. dropBomb sets
    // the progress back to 0.
    army::chargeBomb(bombProgress, engine().time().deltaTime, bombLoadingSpeed, *barImage, *bombClick);

    // 2. The gold.
    Text* goldLabel = needIn<Text>(need(goldText, "gold text"), "gold text", "Text");
    if (!goldLabel) return;
    goldLabel->text = std::to_string(gold);

    // 3. One ray through the pointer.
    Camera* camera = Camera::main(scene());
    if (!camera) return missing("no main camera");
    Input& in = engine().input();
    // Read only where hitSomething is true; otherwise it holds no useful point or object.
    RaycastHit hit;
    const bool hitSomething = rules::pointerHit(scene(), *camera, in.pointer(), hit);
    const bool overUi = engine().events().pointerOverUi();
    const bool pressed = in.buttonPressed(PointerButton::Primary);

    // 4. A press that hit something.
    if (hitSomething && pressed) {
        // Guards the list access below. It applies to every press that hits something, whatever
        // the mode.
        if (selectedUnit < 0 || static_cast<size_t>(selectedUnit) >= troops.size())
            return missing("selectedUnit " + std::to_string(selectedUnit) + " is not a troop in 'troops'");
        const int cost = troops[static_cast<size_t>(selectedUnit)].troopCosts;
        const bool onGround = hit.object->compareTag(tags::kBattleGround);
        // Gold equal to the cost is enough: with 50 gold a troop for 50 can be placed, one for 51
        // brings the warning.
        if (onGround && gold < cost && !overUi) startSequence(GoldWarning());
        const bool deployAllowed = !mobilePresent(scene()) || Mobile::deployMode;
        // The overUi test keeps a press on a button from also placing a troop on the ground behind
        // it.
        if (onGround && !selectionMode && !isPlacingBomb && !overUi && cost <= gold && deployAllowed) {
            if (!placeTroop(hit)) return;
        }
        // The bomb falls on whatever the ray hit, not just on battle ground. Placing a troop needs
        // isPlacingBomb off, so one press cannot do both.
        if (isPlacingBomb && !overUi) {
            dropBomb(hit.point);
        } else if (onGround && isPlacingBomb && overUi) {
            // Pressing the UI with ground behind it calls the bomb off. The charge is not spent,
            // as bombProgress stays as it is.
            isPlacingBomb = false;
            GameObject* marker = need(bombRange, "Bomb range");
            if (!marker) return;
            marker->setActive(false);
        }
    }

    // 5. Aiming: the marker's light shines down on the spot under the pointer.
    if (hitSomething && isPlacingBomb && !overUi) {
        GameObject* marker = need(bombRange, "Bomb range");
        // A missing marker comes through as null and ends the frame here too, so aimBomb gets an
        // object that exists and has its light.
        if (!needIn<Light>(marker, "Bomb range", "Light")) return;
        army::aimBomb(*marker, hit.point, BombRange);
    }

    // 6-7. The selection drag.
    const bool dragBegins =
        pressed && selectionMode && !isPlacingBomb && (!mobilePresent(scene()) || !Mobile::selectionModeMove);
    // Called every frame, not just when a drag begins, because it also needs the moving pointer
    // and the release. onGUI reads the corners and visible afterwards.
    army::followDrag(dragBegins, in.pointer(), in.buttonReleased(PointerButton::Primary), mouseDownPos, mouseLastPos,
                     visible, isDown);

    // 8-10. Own units, the keys.
    knights.clear();
    // The list is rebuilt each frame, so new units join and removed ones drop out. It has to be
    // fresh before the keys below, since clearSelection walks it.
    for (GameObject* k : scene().findWithTag(tags::kKnight)) knights.push_back(k);
    if (in.key("x")) clearSelection();
    // selectCharacters toggles, so it must run once per press; clearing the selection again and
    // again changes nothing.
    if (in.keyPressed("space")) selectCharacters();

    // 11. Grey out what the gold cannot buy.
    greyOutUnaffordable(troops, gold);
}

// Expects selectedUnit to be within troops, which update has checked. A false result makes update
// give up the rest of the frame.
bool CharacterManager::placeTroop(const RaycastHit& hit) {
    const size_t i = static_cast<size_t>(selectedUnit);
    const Troop& troop = troops[i];
    const Template* t = troop.deployableTroops.tmpl;
    if (!t) {
        missing("troop " + std::to_string(i) + " has no template 'deployableTroops'");
        return false;
    }
    const Quat own = i < troopRotations_.size() ? troopRotations_[i] : Quat::identity();
    GameObject* unit = scene().spawn(*t, hit.point, own);
    // The effect's forward axis stands on the ground's surface.
    scene().spawn(newUnitEffect, hit.point, Quat::lookRotation(hit.normal));
    GameObject* parent = need(characterParent, "Characters");
    if (!unit || !parent) return false;
    unit->setParent(parent, true);
    // Once the battle runs, a new troop fights at once; Play switched on only those placed before it.
    if (const Manager* m = gameObject().get<Manager>(); m && m->battleRunning()) Manager::joinBattle(*unit);
    // The price is taken only now that the unit exists and has its parent, so a failed spawn costs
    // nothing.
    gold -= troop.troopCosts;
    auto* audio = gameObject().get<AudioSource>();
    if (!audio) {
        missing("needs an AudioSource on its object");
        return false;
    }
    audio->playOneShot(spawnSound);
    // Manager::Play refuses to begin the battle while this count is below 1.
    Manager::totalPlayers += 1;
    return true;
}

void CharacterManager::dropBomb(Vec3 point) {
    scene().spawn(bombExplosion, point, Quat::identity());
    // Charge and mode are reset before the marker is looked up, so a missing marker cannot leave
    // the bomb ready for a second drop.
    bombProgress = 0;
    isPlacingBomb = false;
    GameObject* marker = need(bombRange, "Bomb range");
    if (!marker) return;
    marker->setActive(false);
    // Enemies only: own units are never harmed. They die in their own next step.
    const float reach = BombRange * 0.5f;
    // BombRange is a diameter: the default of 20 reaches 10 from the point of impact.
    for (GameObject* enemy : rules::withinReach(scene(), tags::kEnemy, point, reach)) {
        if (auto* c = enemy->get<Character>()) c->lives = 0;
        else missing("an \"Enemy\" object has no Character");
    }
}

// Units removed since the list was built, and objects without a Character, are passed over
// silently.
void CharacterManager::clearSelection() {
    for (const ObjectRef& k : knights)
        if (GameObject* o = k.get())
            if (auto* c = o->get<Character>()) c->selected = false;
}

// Flips the mode, then brings the button's tint, the pointer and the touch flags into line with
// it. Leaving the mode also deselects the units and hides the target marker.
void CharacterManager::selectCharacters() {
    selectionMode = !selectionMode;
    Image* image = needIn<Image>(need(selectButton, "Character selection button"), "Character selection button", "Image");
    if (!image) return;
    GameObject* mobile = scene().find(names::kMobile);
    if (selectionMode) {
        image->color = kCyan;
        Cursor::setCursor(engine(), cursorTexture1, {0, 0}, CursorMode::Auto);
        if (mobile) {
            // Selection and deploy mode exclude each other on touch screens.
            if (Mobile::deployMode) {
                auto* panel = mobile->get<Mobile>();
                if (!panel) return missing("\"Mobile\" has no Mobile behaviour");
                // This call toggles, so it may run only under the deployMode test; without it, it
                // would switch that mode on.
                panel->toggleDeployMode();
            }
            Mobile::camEnabled = false;
        }
    } else {
        image->color = kWhite;
        Cursor::setCursor(engine(), cursorTexture, {0, 0}, CursorMode::Auto);
        clearSelection();
        GameObject* marker = need(target, names::kTarget);
        if (!marker) return;
        marker->setActive(false);
        if (mobile) Mobile::camEnabled = true;
    }
}

// A missing label is only logged here. The sequence gets the reference rather than a pointer, as
// the object may be removed while it runs.
Sequence CharacterManager::GoldWarning() {
    need(goldWarning, "gold warning");
    return army::goldWarning(goldWarning);
}

void CharacterManager::onGUI() {
    if (!visible) return;
    // May be null: it is passed on as it is and reported after the loop.
    Camera* camera = Camera::main(scene());
    // A unit outside the rectangle keeps its flag.
    for (GameObject* o : army::drawSelectionBox(engine(), camera, mouseDownPos, mouseLastPos, rectangleStyle, knights)) {
        // Flags are only ever set here, so a second rectangle adds to the first selection.
        if (auto* c = o->get<Character>()) c->selected = true;
        else missing("a \"Knight\" object has no Character");
    }
    if (!camera) missing("no main camera");
}

}  // namespace bf
