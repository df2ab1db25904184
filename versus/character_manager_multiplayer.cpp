/*
 * Runs one player's side of the two-player battle: gold, deployment, selection, the bomb and the
 * kill tally. start finds the HUD objects and wires the buttons. Once the match count is two,
 * update reads this player's input, lets handlePress deploy or bomb, and refreshes allies, the
 * gold display and the troop buttons. New units get their tags, colour and commander from
 * RpcAddTags and report their deaths through enemyUnitKilled. update also keeps the drag state
 * that onGUI draws and turns into a selection. The Cmd and Rpc methods are ordinary local calls.
 */
#include "versus/character_manager_multiplayer.h"

#include <algorithm>
#include <cctype>

#include "battle/army_command.h"
#include "battle/unit_rules.h"
#include "controls/mobile_multiplayer.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/cursor.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "shared/names.h"
#include "shared/tags.h"
#include "versus/character_multiplayer.h"
#include "versus/game_manager_multiplayer.h"
#include "versus/players.h"

namespace bf {

namespace {

constexpr Color kWhite{1, 1, 1, 1};
// No one deploys in the strip from -2 to 2 around the middle of the field.
constexpr float kNeutralStrip = 2;
constexpr double kDeployWarningSeconds = 1;
// The kill list shows the newest entries; older ones stay in it, hidden.
constexpr size_t kKillListShown = 5;
constexpr float kKillEntryHeight = 22;

// One list for the whole process, so it mixes scenes and inScene has to filter it. awake adds an
// entry and onDestroy takes it out, which keeps destroyed commands from being reached through it.
std::vector<CharacterManagerMultiplayer*>& roster() {
    static std::vector<CharacterManagerMultiplayer*> all;
    return all;
}

// The text is part of the key, so different problems are logged separately, while one that update
// meets in frame after frame does not flood the log.
void missing(const std::string& what) {
    log::once("CharacterManagerMultiplayer: " + what, "CharacterManagerMultiplayer: {}", what);
}

// The parameter is unsigned char because std::toupper has undefined behaviour for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

std::vector<CharacterManagerMultiplayer*> CharacterManagerMultiplayer::inScene(Scene& scene) {
    std::vector<CharacterManagerMultiplayer*> out;
    for (auto* c : roster())
        if (&c->scene() == &scene) out.push_back(c);
    return out;
}

void CharacterManagerMultiplayer::fields(Fields& f) {
    f.field("rectangleStyle", rectangleStyle);
    f.field("newUnitEffect", newUnitEffect);
    f.field("cursorTexture", cursorTexture);
    f.field("cursorTexture1", cursorTexture1);
    f.field("highlightSelectedButton", highlightSelectedButton);
    f.field("buttonHighlight", buttonHighlight);
    f.field("button", button);
    f.field("bombLoadingSpeed", bombLoadingSpeed);
    f.field("BombRange", BombRange);
    f.field("bombExplosion", bombExplosion);
    f.field("killLabel", killLabel);
    f.field("ownHalfOnly", ownHalfOnly);
    f.field("maxGold", maxGold);
    f.field("addGoldTime", addGoldTime);
    f.field("addGold", addGold);
    f.records("troops", troops);
    f.field("gold", gold);
    f.field("host", host);
    f.field("player1kills", player1kills);
    f.field("player2kills", player2kills);
}

void CharacterManagerMultiplayer::operations(Operations& o) {
    o.opInt("selectUnit", [this](int unit) { selectUnit(unit); });
    o.op("selectCharacters", [this] { selectCharacters(); });
    o.op("placeBomb", [this] { placeBomb(); });
}

void CharacterManagerMultiplayer::awake() { roster().push_back(this); }

void CharacterManagerMultiplayer::onDestroy() { std::erase(roster(), this); }

// Logs a missing object and returns null; the callers keep the null and test it at each use, so a
// HUD that lacks one part still works for the rest.
GameObject* CharacterManagerMultiplayer::hud(const char* name) {
    GameObject* o = versus::hudObject(gameObject(), name);
    if (!o) missing(std::string("no HUD object \"") + name + "\" under the player's \"Camera\"");
    return o;
}

// Null means that the panel is absent or switched off, and callers then apply the mouse rules.
// That is a normal state, so unlike hud this logs nothing.
MobileMultiplayer* CharacterManagerMultiplayer::touchPanel() {
    GameObject* o = versus::hudObject(gameObject(), names::kMobileMultiplayer);
    return o && o->activeInHierarchy() ? o->get<MobileMultiplayer>() : nullptr;
}

void CharacterManagerMultiplayer::start() {
    killList = hud("Kills list");
    selectButton = hud("Character selection button");
    // The marker stands on the field, not under the moving camera.
    target = hud(names::kTarget);
    if (GameObject* marker = target.get()) {
        marker->setParent(nullptr, true);
        marker->setActive(false);
    }
    Cursor::setCursor(engine(), cursorTexture, {0, 0}, CursorMode::Auto);
    characterList = hud("Character buttons");
    addCharacterButtons();
    goldWarning = hud("gold warning");
    if (GameObject* o = goldWarning.get()) o->setActive(false);
    // The repeat starts here, before the second player may be present; AddGold itself skips the
    // ticks that must not pay.
    invokeRepeating([this] { AddGold(); }, 1, addGoldTime);
    bombLoadingBar = hud("Loading bar");
    bombButton = hud("Bomb button");
    bombRange = hud("Bomb range");
    if (GameObject* o = bombRange.get()) {
        // Detached for the same reason as the move marker: it is aimed at points on the field and
        // must not follow the camera.
        o->setParent(nullptr, true);
        o->setActive(false);
    }
    isPlacingBomb = false;
    if (GameObject* o = hud("Gold bar")) goldBar = ComponentRef<Image>(o->get<Image>());
    if (GameObject* o = hud("Gold text")) goldText = ComponentRef<Text>(o->get<Text>());
    deployWarning1 = hud("Unit deploy warning 1");
    deployWarning2 = hud("Unit deploy warning 2");
    for (ObjectRef* w : {&deployWarning1, &deployWarning2})
        if (GameObject* o = w->get()) o->setActive(false);

    // The listeners capture a reference to the object instead of this. A click that arrives after
    // the player object is gone then finds null and does nothing.
    const ObjectRef self = gameObject().ref();
    auto bind = [self](GameObject* o, void (*fn)(CharacterManagerMultiplayer&)) {
        Button* b = o ? o->get<Button>() : nullptr;
        if (!b) return;
        b->addListener([self, fn] {
            GameObject* owner = self.get();
            if (auto* c = owner ? owner->get<CharacterManagerMultiplayer>() : nullptr) fn(*c);
        });
    };
    bind(bombButton.get(), [](CharacterManagerMultiplayer& c) { c.isPlacingBomb = true; });
    bind(selectButton.get(), [](CharacterManagerMultiplayer& c) { c.selectCharacters(); });
}

void CharacterManagerMultiplayer::addCharacterButtons() {
    GameObject* list = characterList.get();
    if (!list) return;
    // Reads the figures for a button from the troop copy it is given. Without a
    // CharacterMultiplayer it leaves damage and lives untouched and returns false.
    const auto stats = [](GameObject& copy, float& damage, float& lives) {
        auto* c = copy.getInChildren<CharacterMultiplayer>(true);
        if (c) damage = c->damage, lives = c->lives;
        return c != nullptr;
    };
    // troopRotations_ goes in here and is later indexed by troop number in spawnTroop, so the
    // order of troops must not change after the buttons are built.
    buildTroopButtons(scene(), troops, *list,
                      {.button = button, .highlight = buttonHighlight, .outlineFirst = highlightSelectedButton,
                       .stats = stats, .unitBehaviour = "CharacterMultiplayer", .command = this, .missing = missing},
                      troopRotations_);
}

// The number is stored unchecked; handlePress tests it against troops before using it. The
// highlight follows the event system's selected object, not the number.
void CharacterManagerMultiplayer::selectUnit(int unit) {
    if (highlightSelectedButton) highlightPressedTroopButton(troops, engine().events().selected());
    selectedUnit = unit;
}

void CharacterManagerMultiplayer::update() {
    // This stops the whole step, so while a player is absent the bomb does not charge, presses are
    // ignored and the gold display is not refreshed.
    if (GameManagerMultiplayer::count(scene()) != 2) return;
    GameObject& self = gameObject();
    const InputView in = versus::playerInput(self);

    // 1. The bomb's charge.
    GameObject* bar = bombLoadingBar.get();
    Image* barImage = bar ? bar->get<Image>() : nullptr;
    Button* bombClick = bombButton.live() ? bombButton->get<Button>() : nullptr;
    // Returns from update altogether: without both widgets there is no deploying, selecting or
    // gold display either.
    if (!barImage || !bombClick) return missing("\"Loading bar\" needs an Image and \"Bomb button\" a Button");
    army::chargeBomb(bombProgress, engine().time().deltaTime, bombLoadingSpeed, *barImage, *bombClick);

    // 2-3. One ray from this player's camera through the pointer.
    Camera* cam = versus::playerCamera(self);
    if (!cam) return missing("the player object has no child \"Camera\" with a Camera");
    RaycastHit hit;
    const bool hitSomething = rules::pointerHit(scene(), *cam, in.pointer(), hit);
    // The event system follows one pointer; a second finger is looked up itself.
    const bool overUi = in.touching() ? in.inside() && EventSystem::hit(scene(), in.pointer().x, in.pointer().y)
                                      : engine().events().pointerOverUi();
    // Runs before the aiming below. A press that drops the bomb clears isPlacingBomb, so the
    // marker that handlePress has just hidden is not aimed again in the same frame.
    if (hitSomething && in.buttonPressed(PointerButton::Primary)) handlePress(hit, overUi);
    if (hitSomething && isPlacingBomb && !overUi && in.inside())
        if (GameObject* marker = bombRange.get()) army::aimBomb(*marker, hit.point, BombRange);

    // 4-5. The selection drag.
    MobileMultiplayer* touch = touchPanel();
    // A drag may start only in selection mode with no bomb in hand. On the touch panel
    // selectionModeMove must also be off, because a primary press then gives a walk order to the
    // selected units.
    const bool dragBegins = in.buttonPressed(PointerButton::Primary) && selectionMode && !isPlacingBomb &&
                            (!touch || !touch->selectionModeMove);
    army::followDrag(dragBegins, in.pointer(), in.buttonReleased(PointerButton::Primary), mouseDownPos, mouseLastPos,
                     visible, isDown);

    // 6-8. Own units and the keys.
    allies.clear();
    for (GameObject* o : scene().findWithTag(host ? tags::kPlayer1Unit : tags::kPlayer2Unit)) allies.emplace_back(o);
    // Drops the selection but stays in selection mode, whereas leaving the mode through
    // selectCharacters does both.
    if (in.key("x"))
        for (const ObjectRef& a : allies)
            if (auto* u = a.live() ? a->get<CharacterMultiplayer>() : nullptr) u->selected = false;
    if (in.keyPressed("space")) selectCharacters();

    // 9-10. Gold.
    if (Image* g = goldBar.get()) g->setFillAmount(maxGold > 0 ? gold / maxGold : 0);
    if (Text* t = goldText.get()) t->text = shortestDecimal(gold);
    // Comes after handlePress, so a purchase made in this step already counts.
    greyOutUnaffordable(troops, gold);
}

// Handles one primary press that hit something in the world. It can deploy the selected troop,
// warn about gold or the wrong half, or drop or cancel the bomb. overUi means that the pointer is
// on the HUD, which rules out everything but the cancelling.
void CharacterManagerMultiplayer::handlePress(const RaycastHit& hit, bool overUi) {
    if (selectedUnit < 0 || static_cast<size_t>(selectedUnit) >= troops.size())
        return missing("selectedUnit " + std::to_string(selectedUnit) + " is not a troop in 'troops'");
    const float cost = static_cast<float>(troops[static_cast<size_t>(selectedUnit)].troopCosts);
    // Gold equal to the cost is enough: a troop costing 50 can be bought with exactly 50, here and
    // in the deployable test below.
    if (gold < cost && !overUi) startSequence(GoldWarning());

    const bool onGround = hit.object->compareTag(tags::kBattleGround);
    MobileMultiplayer* touch = touchPanel();
    // With a touch panel shown, deployMode must be on as well; with the mouse, being outside
    // selection mode is enough.
    const bool deployable = onGround && !selectionMode && !isPlacingBomb && !overUi && gold >= cost &&
                            (!touch || touch->deployMode);
    const int half = halfTest(ownHalfOnly, gameObject().position().x, hit.point.x);
    if (deployable && half == 0) {
        // Gold is taken only when a unit was really made, so a troop without a template costs
        // nothing.
        if (deployTroop(hit.point, selectedUnit)) gold -= cost;
    } else if (deployable && half > 0) {
        // Only 1 and 2 get here; a result of -1 neither deploys nor warns.
        startSequence(deployWrongSideWarning(half));
    }

    // The bomb needs no battle ground under the pointer: whatever the ray hit gives the centre.
    // Player 1 strikes player 2's units directly, and player 2 goes through CmdSpawnExplosion,
    // which names player 1's units.
    if (isPlacingBomb && !overUi) {
        if (host) explode(hit.point, tags::kPlayer2Unit);
        else CmdSpawnExplosion(hit.point);
        bombProgress = 0;
        isPlacingBomb = false;
        if (GameObject* m = bombRange.get()) m->setActive(false);
    } else if (onGround && isPlacingBomb && overUi) {
        isPlacingBomb = false;  // cancelled over the HUD: the charge stays full
        if (GameObject* m = bombRange.get()) m->setActive(false);
    }
}

// The sign of ownX picks the side. For a player at -10, a hit at -5 gives 0, one at 1 gives 2 and
// one at exactly -2 gives -1. For a player at 10, a hit at 5 gives 0 and one at 1 gives 1. With
// ownHalfOnly off the answer is 0 wherever the hit is.
int CharacterManagerMultiplayer::halfTest(bool ownHalfOnly, float ownX, float hitX) {
    if (!ownHalfOnly) return 0;
    if (ownX < 0) return hitX < -kNeutralStrip ? 0 : hitX > -kNeutralStrip ? 2 : -1;
    if (ownX > 0) return hitX > kNeutralStrip ? 0 : hitX < kNeutralStrip ? 1 : -1;
    return -1;
}

GameObject* CharacterManagerMultiplayer::spawnTroop(Vec3 position, int unit) {
    // A negative number becomes a huge size_t here, so the single comparison with troops.size()
    // rejects it too.
    const size_t i = static_cast<size_t>(unit);
    const Template* t = i < troops.size() ? troops[i].deployableTroops.tmpl : nullptr;
    if (!t) {
        missing("troop " + std::to_string(unit) + " has no template 'deployableTroops'");
        return nullptr;
    }
    // Troops come onto the field facing the enemy's side: -x for the player
    // standing at x > 0, the mirror image for the one turned half round.
    const Quat own = i < troopRotations_.size() ? troopRotations_[i] : Quat::identity();
    GameObject* copy = scene().spawn(*t, position, gameObject().rotation() * Quat::euler(0, 270, 0) * own);
    // Reached only after the template check, so a failed deployment shows no effect.
    scene().spawn(newUnitEffect, position, Quat::identity());
    return copy;
}

// Both branches return null when nothing was spawned, which handlePress relies on to leave the
// gold alone.
GameObject* CharacterManagerMultiplayer::deployTroop(Vec3 position, int unit) {
    if (!host) return CmdSpawnUnit(position, unit);
    GameObject* copy = spawnTroop(position, unit);
    if (copy) RpcAddTags(copy, tags::kPlayer1Unit, tags::kPlayer2Unit, tags::kPlayer2Castle, versus::kRed);
    return copy;
}

// The mirror of the host branch in deployTroop: the unit belongs to player 2 and hunts player 1's
// units and castles.
GameObject* CharacterManagerMultiplayer::CmdSpawnUnit(Vec3 position, int unit) {
    GameObject* copy = spawnTroop(position, unit);
    if (copy) RpcAddTags(copy, tags::kPlayer2Unit, tags::kPlayer1Unit, tags::kPlayer1Castle, versus::kBlue);
    return copy;
}

// Gives a fresh unit its side. It has to run before the unit's first update, which searches by
// attackTag and attackCastleTag and uses the unit's own tag to find the castle. The commander
// reference is what lets the unit take this player's walk orders.
void CharacterManagerMultiplayer::RpcAddTags(GameObject* newTroop, const std::string& tag, const std::string& attackTag,
                                             const std::string& attackCastleTag, Color color) {
    if (!newTroop) return;
    newTroop->setTag(tag);
    auto* unit = newTroop->getInChildren<CharacterMultiplayer>(true);
    // The tag is already set by now, but without the component there is nothing to give targets, a
    // commander or colours.
    if (!unit) return missing("a deployed troop has no CharacterMultiplayer");
    unit->attackTag = attackTag;
    unit->attackCastleTag = attackCastleTag;
    unit->commander = gameObject().ref();
    if (GameObject* fill = unit->healthBarFill.get()) {
        if (auto* image = fill->get<Image>()) image->color = color;
        if (auto* mesh = fill->get<MeshRenderer>()) mesh->color = color;  // world bars draw their fill as a mesh
    }
    // The body in the side's colour, so the armies tell apart at a glance.
    if (auto* body = newTroop->get<MeshRenderer>()) body->color = tag == tags::kPlayer1Unit ? versus::kPlayer1Body : versus::kPlayer2Body;
}

void CharacterManagerMultiplayer::CmdSpawnExplosion(Vec3 position) { explode(position, tags::kPlayer1Unit); }

// BombRange is a diameter, hence the half: 16 kills within 8 of the centre. Units are not removed
// here. Their lives drop to 0 and each dies in its own update, so the death effect and the kill
// report happen as in a fight.
void CharacterManagerMultiplayer::explode(Vec3 position, const char* victims) {
    scene().spawn(bombExplosion, position, Quat::identity());
    for (GameObject* o : rules::withinReach(scene(), victims, position, BombRange * 0.5f))
        if (auto* u = o->get<CharacterMultiplayer>()) u->lives = 0;
}

void CharacterManagerMultiplayer::enemyUnitKilled(const std::string& tag, const std::string& unitType) {
    RpcEnemyUnitKilled(tag, unitType);
}

// tag is the dead unit's side, so the opposite side scores. When a player 2 unit falls, each
// manager told of it raises its own player1kills, but only the host's adds a line, because the
// list names enemies. Other tags count for nobody.
void CharacterManagerMultiplayer::RpcEnemyUnitKilled(const std::string& tag, const std::string& unitType) {
    if (tag == tags::kPlayer1Unit) {
        if (!host) enemyKilled(unitType);
        ++player2kills;
    } else if (tag == tags::kPlayer2Unit) {
        if (host) enemyKilled(unitType);
        ++player1kills;
    }
}

void CharacterManagerMultiplayer::enemyKilled(const std::string& unitType) {
    GameObject* list = killList.get();
    if (!list) return missing("no \"Kills list\"");
    GameObject* entry = scene().spawnLocal(killLabel, list);
    if (!entry) return missing("the kill list entry template 'killLabel' is not set");
    // A unitType of "archer" becomes "ENEMY ARCHER KILLED".
    if (Text* t = entry->getInChildren<Text>(true)) t->text = "ENEMY " + upper(unitType) + " KILLED";
    layOutKillList();
}

// Needs a live killList, which enemyKilled has checked. New entries are taken to be the last
// children, so age counts back from the end. With 7 entries, index 6 has age 0 and sits at y 0,
// index 2 has age 4 and sits at -88, and indices 0 and 1 are hidden.
void CharacterManagerMultiplayer::layOutKillList() {
    // Newest on top; the oldest are kept but hidden once the list is full.
    const std::vector<GameObject*>& entries = killList->children();
    const size_t n = entries.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t age = n - 1 - i;
        entries[i]->setActive(age < kKillListShown);
        if (auto* r = entries[i]->get<UiRect>()) r->anchoredPosition.y = -kKillEntryHeight * static_cast<float>(age);
    }
}

void CharacterManagerMultiplayer::AddGold() {
    if (GameManagerMultiplayer::count(scene()) != 2 || gold >= maxGold) return;
    // The last payment is cut to fit: 995 plus 10 with a ceiling of 1000 gives 1000.
    gold = gold + static_cast<float>(addGold) > maxGold ? maxGold : gold + static_cast<float>(addGold);
}

// Switches selection mode, from the button, the space key or the operation of the same name.
// Entering it turns off the panel's deploy mode and camera movement, so that a drag only selects;
// leaving it gives the camera back, but deploy mode stays as it is.
void CharacterManagerMultiplayer::selectCharacters() {
    selectionMode = !selectionMode;
    Image* image = selectButton.live() ? selectButton->get<Image>() : nullptr;
    MobileMultiplayer* touch = touchPanel();
    if (selectionMode) {
        if (image) image->color = versus::kRed;
        Cursor::setCursor(engine(), cursorTexture1, {0, 0}, CursorMode::Auto);
        if (touch) {
            // The call is a toggle, so it is made only while the mode is on.
            if (touch->deployMode) touch->toggleDeployMode();
            touch->camEnabled = false;
        }
    } else {
        if (image) image->color = kWhite;
        Cursor::setCursor(engine(), cursorTexture, {0, 0}, CursorMode::Auto);
        // Uses the list from the latest update; the space key is read after that list is rebuilt.
        for (const ObjectRef& a : allies)
            if (auto* u = a.live() ? a->get<CharacterMultiplayer>() : nullptr) u->selected = false;
        if (GameObject* marker = target.get()) marker->setActive(false);
        if (touch) touch->camEnabled = true;
    }
}

Sequence CharacterManagerMultiplayer::GoldWarning() { return army::goldWarning(goldWarning); }

Sequence CharacterManagerMultiplayer::deployWrongSideWarning(int half) {
    // Not held back by a shown one: a second warning runs beside the first.
    return army::flashWarning(half == 1 ? deployWarning1 : half == 2 ? deployWarning2 : ObjectRef{},
                              kDeployWarningSeconds);
}

// Draws the rectangle while a drag is visible and marks the units that drawSelectionBox returns.
// Selecting happens here, so a unit passed over during the drag stays selected when the box
// shrinks again.
void CharacterManagerMultiplayer::onGUI() {
    if (!visible) return;
    Camera* cam = versus::playerCamera(gameObject());
    if (!cam) return;
    for (GameObject* o : army::drawSelectionBox(engine(), cam, mouseDownPos, mouseLastPos, rectangleStyle, allies))
        if (auto* u = o->get<CharacterMultiplayer>()) u->selected = true;  // adds, never clears
}

}  // namespace bf
