/*
 * Runs a battle from its setup to the result panel. Setup finds the named panels and labels, notes
 * each side's full castle strength and begins a countdown of the start panel's alpha. Each frame
 * then adds up the castles' lives again, refreshes labels and bars, and raises a defeat or victory
 * flag when a side has nothing left; the first flag acted on starts the sequence that stops time
 * and shows the result. Units and the enemy spawner are switched on only when the player presses
 * play. Pause, help and the results share the engine's time scale, 0 for stopped and 1 for
 * running.
 */
#include "battle/manager.h"

#include <cmath>

#include "battle/castle.h"
#include "battle/character.h"
#include "battle/character_manager.h"
#include "controls/mobile.h"
#include "frontend/settings.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/replays.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "platform/engine/tween.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/ads_controller.h"
#include "shared/tags.h"

namespace bf {

namespace {

// A scene error: reported once, and the step that needed it stops there.
GameObject* need(const ObjectRef& r, const char* field) {
    GameObject* o = r.get();
    if (!o) log::once(std::string("Manager.") + field, "Manager: '{}' is not set or was removed", field);
    return o;
}

// A reference that is unset or removed counts as not shown and is not logged.
bool shown(const ObjectRef& r) {
    GameObject* o = r.get();
    return o && o->activeInHierarchy();
}

// Sets the text of the object or its first text child.
bool setText(const ObjectRef& r, const char* field, const std::string& s) {
    GameObject* o = need(r, field);
    Text* t = o ? o->getInChildren<Text>(true) : nullptr;
    if (o && !t) log::once(std::string("Manager.text.") + field, "Manager: '{}' has no text", field);
    if (!t) return false;
    t->text = s;
    return true;
}

// Switches only the image; the object itself stays active. The result lets callers chain these
// with || and stop at the first missing piece.
bool enableImage(const ObjectRef& r, const char* field, bool on) {
    GameObject* o = need(r, field);
    Image* i = o ? o->get<Image>() : nullptr;
    if (o && !i) log::once(std::string("Manager.image.") + field, "Manager: '{}' has no image", field);
    if (!i) return false;
    i->setEnabled(on);
    return true;
}

// The result says whether the object exists, not whether it is now visible.
bool setShown(const ObjectRef& r, const char* field, bool on) {
    GameObject* o = need(r, field);
    if (o) o->setActive(on);
    return o != nullptr;
}

}  // namespace

void Manager::fields(Fields& f) {
    f.field("fadespeed", fadespeed);
    f.field("minimap", minimap);
    f.field("Minimap", Minimap);
    f.field("showMinimap", showMinimap);
    f.field("boxes", boxes);
    f.field("winingSound", winingSound);
    f.field("losingSound", losingSound);
    f.field("leftButton", leftButton);
    f.field("rightButton", rightButton);
    f.field("upButton", upButton);
    f.field("downButton", downButton);
    f.field("deployUnitButton", deployUnitButton);
    f.field("charSelectButton", charSelectButton);
    f.field("SettButton", SettButton);
    f.field("surrenderButton", surrenderButton);
    f.field("showHideUnitButton", showHideUnitButton);
    f.field("pauseButton", pauseButton);
    f.field("playerCastleHealth", playerCastleHealth);
    f.field("enemyCastleHealth", enemyCastleHealth);
    f.field("topBar", topBar);
    f.field("goldView", goldView);
    f.field("goldBg", goldBg);
    f.field("ResetButton", ResetButton);
    f.field("playButton", playButton);
    f.field("box", box);
    f.field("pausePanel", pausePanel);
    f.field("tutorial", tutorial);
}

void Manager::operations(Operations& o) {
    o.op("startGame", [this] { startGame(); });
    o.op("Play", [this] { Play(); });
    o.op("Pause", [this] { Pause(); });
    o.op("Resume", [this] { Resume(); });
    o.op("Restart", [this] { Restart(); });
    o.op("Next", [this] { Next(); });
    o.op("Mainmenu", [this] { Mainmenu(); });
    o.op("Reset", [this] { Reset(); });
    o.op("surrender", [this] { surrender(); });
    o.op("showHideUnits", [this] { showHideUnits(); });
    o.op("showHideMinimap", [this] { showHideMinimap(); });
    o.op("openMissionPanel", [this] { openMissionPanel(); });
    o.op("Info", [this] { Info(); });
    o.op("InfoQuit", [this] { InfoQuit(); });
    o.op("endGame", [this] { endGame(); });
    o.opBool("ToggleUI", [this](bool t) { ToggleUI(t); });
    o.op("levelComplete", [this] { startSequence(levelComplete()); });
    o.op("levelFail", [this] { startSequence(levelFail()); });
    o.op("freez", [this] { startSequence(freez()); });
}

// Keeps whether setup got to its end; startRoutine returns false at the first thing it cannot
// find.
void Manager::start() { started_ = startRoutine(); }

// Finds the scene's parts by name and sets the battle to its starting state. The order matters:
// panels are hidden only once all are found, and startGame comes last because it lets time run
// again.
bool Manager::startRoutine() {
    AdsController::RequestInterstitial();
    AdsController::destroyBannerr();

    Scene& s = scene();
    auto find = [&](ObjectRef& into, const char* name) {
        GameObject* o = s.find(name);
        // Stored even when null, so a reference from before cannot linger.
        into = ObjectRef(o);
        if (!o) log::once(std::string("Manager.find.") + name, "Manager: no scene object named \"{}\"", name);
        return o != nullptr;
    };
    if (!find(characterButtons, "Character panel") || !find(showHideUnitsButton, "Show/hide units") ||
        !find(showHideMinimapButton, "Show/hide minimap") || !find(unitsLabel, "Amount of units label") ||
        !find(playerCastleStrengthText, "Player castle strength text") ||
        !find(enemyCastleStrengthText, "Enemy castle strength text") ||
        !find(playerCastleStrengthBar, "Player castle strength bar") ||
        !find(enemyCastleStrengthBar, "Enemy castle strength bar"))
        return false;

    // Holds the battle still during the rest of the setup; startGame sets the scale back to 1.
    engine().setTimeScale(0);

    if (!find(StartMenu, "Start panel") || !find(GameOverMenu, "Game over panel") ||
        !find(VictoryMenu, "Victory panel") || !find(GamePanel, "Game panel"))
        return false;
    // These four references need no null check, as find has just succeeded for each of them.
    StartMenu.get()->setActive(false);
    GameOverMenu.get()->setActive(false);
    VictoryMenu.get()->setActive(false);
    GamePanel.get()->setActive(false);

    // This count is static and would carry over from the battle before; Play would then accept a
    // field without troops.
    totalPlayers = 0;
    gameOver = false;
    victory = false;
    isSurrenderd = false;

    Image* startImage = StartMenu.get()->get<Image>();
    if (!startImage) {
        log::once("Manager.startImage", "Manager: \"Start panel\" has no image");
        return false;
    }
    // The countdown begins at the panel's own opacity rather than at a fixed 1.
    alpha = startImage->color.a;

    GetCastleStrength();
    // These sums are what update takes as a full bar, so they must be read before any castle is
    // damaged.
    playerCastleStrengthStart = playerCastleStrength;
    enemyCastleStrengthStart = enemyCastleStrength;

    if (!find(missionPanel, "Mission")) return false;
    startGame();
    return true;
}

// Only arms the countdown; update carries it out and shows the game panel when it ends.
void Manager::startGame() {
    GameObject* panel = need(StartMenu, "StartMenu");
    if (!panel) return;
    for (GameObject* c : panel->children()) c->setActive(false);
    engine().setTimeScale(1);
    fading = true;
}

// Both sums are rebuilt from zero out of the tagged objects, so a castle removed from the scene
// simply no longer counts.
void Manager::GetCastleStrength() {
    playerCastleStrength = 0;
    enemyCastleStrength = 0;
    auto sum = [&](const char* tag, float& into) {
        for (GameObject* o : scene().findWithTag(tag)) {
            Castle* c = o->get<Castle>();
            if (!c) {
                log::once(std::string("Manager.castle.") + o->name(), "Manager: '{}' is tagged \"{}\" but has no Castle",
                          o->name(), tag);
                continue;
            }
            // Negative lives are left out so that excess damage to one castle does not eat into
            // another: 120 and -30 make 120, not 90.
            if (c->lives > 0) into += c->lives;
        }
    };
    sum(tags::kEnemyCastle, enemyCastleStrength);
    sum(tags::kPlayerCastle, playerCastleStrength);
}

// Asked by both update and onGUI, so the Minimap object and the box drawn for it appear and vanish
// together.
bool Manager::minimapAllowed() const {
    return showMinimap && !shown(StartMenu) && !shown(Settings::settingsMenu) && !shown(GameOverMenu) &&
           !shown(VictoryMenu);
}

// The strengths come first because labels, bars and the result all read them. Each early return
// skips everything below it, including the test for a result.
void Manager::update() {
    GetCastleStrength();
    // Only the label is cut to a whole number. A castle with 0.4 lives left reads 0 but still
    // stands, because the result is judged on the exact sum.
    if (!setText(playerCastleStrengthText, "playerCastleStrengthText",
                 std::to_string(static_cast<long>(std::trunc(playerCastleStrength)))) ||
        !setText(enemyCastleStrengthText, "enemyCastleStrengthText",
                 std::to_string(static_cast<long>(std::trunc(enemyCastleStrength)))))
        return;

    GameObject* eb = need(enemyCastleStrengthBar, "enemyCastleStrengthBar");
    GameObject* pb = eb ? need(playerCastleStrengthBar, "playerCastleStrengthBar") : nullptr;
    Image* ebi = eb ? eb->get<Image>() : nullptr;
    Image* pbi = pb ? pb->get<Image>() : nullptr;
    if (!ebi || !pbi) {
        // Logged only when both bar objects exist, since need has already reported a missing one.
        if (pb) log::once("Manager.bars", "Manager: a castle strength bar has no image");
        return;
    }
    // The fill is a share of the starting strength: 300 left of 500 gives 0.6.
    ebi->setFillAmount(enemyCastleStrength / enemyCastleStrengthStart);
    pbi->setFillAmount(playerCastleStrength / playerCastleStrengthStart);

    // The flag is only raised here, never lowered. surrender raises the same one, so giving up
    // takes the same path as a lost castle.
    if (playerCastleStrength <= 0) gameOver = true;
    if (enemyCastleStrength <= 0) victory = true;

    // The first result decided wins: a battle shows one result, and both
    // castles falling in the same frame is a defeat.
    if (gameOver && !failStarted_ && !completeStarted_) {
        // gameOver stays true in the frames that follow; without this mark the sequence and the
        // advertisement would start again in each of them.
        failStarted_ = true;
        AdsController::ShowInterstitial();
        startSequence("levelFail");
    }
    if (victory && !completeStarted_ && !failStarted_) {
        // Set for the same reason as failStarted_. Each mark also blocks the other result, so a
        // castle falling during the wait changes nothing.
        completeStarted_ = true;
        AdsController::ShowInterstitial();
        startSequence("levelComplete");
    }

    if (fading && alpha > 0) {
        // With an alpha of 1 and a fadespeed of 0.5 this takes 2 seconds. The value may end
        // slightly below 0; the branch below then swaps the panels on the next frame.
        alpha -= engine().time().deltaTime * fadespeed;
        GameObject* panel = need(StartMenu, "StartMenu");
        Image* img = panel ? panel->get<Image>() : nullptr;
        if (!img) return;
        img->color.a = alpha;
    } else if (fading && alpha <= 0) {
        // Cleared before the swap, so the swap is tried once and not in every later frame.
        fading = false;
        if (!setShown(StartMenu, "StartMenu", false) || !setShown(GamePanel, "GamePanel", true)) return;
    }

    if (GameObject* m = need(Minimap, "Minimap")) m->setActive(minimapAllowed());
    else return;

    int n = 0, selected = 0;
    for (GameObject* k : scene().findWithTag(tags::kKnight)) {
        ++n;
        // An object tagged as a knight but without a Character still counts as a unit, just not as
        // a selected one.
        if (Character* c = k->get<Character>(); c && c->selected) ++selected;
    }
    int m = static_cast<int>(scene().countWithTag(tags::kEnemy));
    setText(unitsLabel, "unitsLabel",
            "Player Units: " + std::to_string(n) + "  |  Enemy Units: " + std::to_string(m) +
                "  |  Selected Units: " + std::to_string(selected));
}

void Manager::onGUI() {
    if (!minimapAllowed()) return;
    float w = static_cast<float>(engine().screenWidth()), h = static_cast<float>(engine().screenHeight());
    // The fractions add up to 1 in both directions (0.795 + 0.205 and 0.69 + 0.31), so the box
    // reaches exactly to the screen's far edges at every resolution.
    engine().gui().box({0.795f * w, 0.69f * h, 0.205f * w, 0.31f * h}, "", minimap);
}

// Started once by update. The two seconds pass before time is stopped and the panel appears.
Sequence Manager::levelComplete() {
    co_await wait(2.0);
    engine().setTimeScale(0);
    log::info("level Complete");
    if (auto* a = gameObject().get<AudioSource>()) a->playOneShot(winingSound);
    else log::once("Manager.audio", "Manager: no audio source on \"{}\"", gameObject().name());
    Preferences& prefs = engine().prefs();
    int open = prefs.getInt("LevelOpen", 0);
    // The stored level is the scene index less one, and it is only raised: winning scene 5 turns a
    // 2 into 4 but leaves a 6 alone.
    int index = engine().currentSceneIndex();
    // Watching a replay, even one from another player's file, unlocks nothing.
    if (open < index - 1 && !engine().replays().playing()) prefs.setInt("LevelOpen", index - 1);
    setShown(GamePanel, "GamePanel", false);
    ToggleUI(false);
    setShown(VictoryMenu, "VictoryMenu", true);
    engine().replays().finish("victory");
}

Sequence Manager::levelFail() {
    // A surrender is answered without the two seconds that a fallen castle gets.
    co_await wait(isSurrenderd ? 0.0 : 2.0);
    engine().setTimeScale(0);
    log::info("level Fail");
    if (auto* a = gameObject().get<AudioSource>()) a->playOneShot(losingSound);
    else log::once("Manager.audio", "Manager: no audio source on \"{}\"", gameObject().name());
    setShown(GamePanel, "GamePanel", false);
    ToggleUI(false);
    // The panel's line speaks of a fallen castle; after a surrender the castle still stands.
    if (isSurrenderd) {
        // Nothing is logged on this way to the text: without a panel, a "Body" or a text, the
        // panel's own line stays.
        GameObject* panel = GameOverMenu.get();
        GameObject* body = panel ? panel->child("Body") : nullptr;
        if (Text* t = body ? body->get<Text>() : nullptr) t->text = "You surrendered.";
    }
    setShown(GameOverMenu, "GameOverMenu", true);
    engine().replays().finish("defeat");
}

// Kept as a sequence of its own so that Info can hand its name to a tween.
Sequence Manager::freez() {
    co_await wait(0.0);
    engine().setTimeScale(0);
}

// Shows or hides the battle controls as a set. It works in order and stops at the first missing
// piece, so those before it have changed and those after it have not.
void Manager::ToggleUI(bool toggle) {
    if (!setShown(charSelectButton, "charSelectButton", toggle) || !setShown(SettButton, "SettButton", toggle) ||
        !setShown(surrenderButton, "surrenderButton", toggle) ||
        !setShown(characterButtons, "characterButtons", toggle) ||
        !setShown(showHideUnitButton, "showHideUnitButton", toggle) ||
        !setShown(pauseButton, "pauseButton", toggle) ||
        !setShown(playerCastleHealth, "playerCastleHealth", toggle) ||
        !setShown(enemyCastleHealth, "enemyCastleHealth", toggle))
        return;
    // For these five only the image is switched, and their objects stay active.
    if (!enableImage(leftButton, "leftButton", toggle) || !enableImage(rightButton, "rightButton", toggle) ||
        !enableImage(upButton, "upButton", toggle) || !enableImage(downButton, "downButton", toggle) ||
        !enableImage(deployUnitButton, "deployUnitButton", toggle))
        return;
    if (!setShown(topBar, "topBar", toggle)) return;
    setShown(goldView, "goldView", toggle);
}

// Play calls this for the troops already placed, and CharacterManager for one placed while the
// battle runs. A missing Character or Animator is passed over, so either part can be switched on
// alone.
void Manager::joinBattle(GameObject& unit) {
    if (Character* c = unit.get<Character>()) c->setEnabled(true);
    if (Animator* a = unit.getInChildren<Animator>(true)) a->setEnabled(true);
}

void Manager::Play() {
    // At least one troop must have been placed; until then the press has no effect.
    if (totalPlayers < 1) return;
    for (GameObject* k : scene().findWithTag(tags::kKnight)) joinBattle(*k);
    // Set before the spawner is looked up, since the placed units are already switched on by now.
    running_ = true;
    Behaviour* spawner = gameObject().get("EnemySpawner");
    if (!spawner) {
        log::once("Manager.spawner", "Manager: no EnemySpawner on \"{}\"", gameObject().name());
        return;
    }
    // The spawner's waiting time before its first enemy counts from this switch, not from the
    // loading of the scene.
    spawner->setEnabled(true);
    Mobile::camEnabled = true;
    if (!enableImage(leftButton, "leftButton", true) || !enableImage(rightButton, "rightButton", true) ||
        !enableImage(upButton, "upButton", true) || !enableImage(downButton, "downButton", true))
        return;
    if (!setShown(surrenderButton, "surrenderButton", true) ||
        !setShown(showHideUnitButton, "showHideUnitButton", false))
        return;
    GameObject* panel = need(characterButtons, "characterButtons");
    if (!panel) return;
    // Flips the panel instead of setting a fixed state, so the outcome depends on whether it was
    // open. Play itself does not update the +/- label.
    panel->setActive(!panel->activeSelf());
    if (!setShown(pauseButton, "pauseButton", true) || !setShown(charSelectButton, "charSelectButton", true) ||
        !setShown(box, "box", false) || !setShown(ResetButton, "ResetButton", false) ||
        !setShown(goldBg, "goldBg", false))
        return;
    setShown(playButton, "playButton", false);
}

// Time is stopped last, and only if the pause panel could be shown; otherwise the battle would
// freeze with no panel to resume from.
void Manager::Pause() {
    log::info("level Pause");
    ToggleUI(false);
    if (!setShown(pausePanel, "pausePanel", true)) return;
    engine().setTimeScale(0);
}

// Undoes Pause in the same order, so time runs again only after the panel is gone.
void Manager::Resume() {
    ToggleUI(true);
    if (!setShown(pausePanel, "pausePanel", false)) return;
    engine().setTimeScale(1);
}

void Manager::Restart() { engine().loadScene(engine().currentSceneIndex()); }
// Takes the next scene index, so the levels have to stand in the scene list in playing order.
void Manager::Next() { engine().loadScene(engine().currentSceneIndex() + 1); }
void Manager::Mainmenu() { engine().loadScene(SceneList::kMainMenu); }

// Takes back all placements: no troops counted, the starting gold restored, the knights removed
// and the boxes shown again. The troop count must go back to 0 along with the knights, or Play
// would start without any.
void Manager::Reset() {
    totalPlayers = 0;
    CharacterManager::gold = CharacterManager::initialGold;
    for (GameObject* k : scene().findWithTag(tags::kKnight)) scene().remove(k);
    for (size_t i = 0; i < boxes.size(); ++i) {
        GameObject* b = boxes[i].get();
        if (!b) {
            log::once("Manager.boxes", "Manager: an entry of 'boxes' is not set or was removed");
            return;
        }
        if (!b->activeSelf()) b->setActive(true);
    }
}

// Only raises flags. The next update starts levelFail, where isSurrenderd drops the wait and
// changes the panel's text.
void Manager::surrender() {
    isSurrenderd = true;
    gameOver = true;
}

void Manager::showHideUnits() {
    GameObject* panel = need(characterButtons, "characterButtons");
    if (!panel) return;
    panel->setActive(!panel->activeSelf());
    // Read after the flip, so the sign shows what the next press does: "-" while the panel is
    // open, "+" while it is closed.
    setText(showHideUnitsButton, "showHideUnitsButton", panel->activeSelf() ? "-" : "+");
}

void Manager::showHideMinimap() {
    // Changes only the player's wish. update applies it through minimapAllowed, so the map stays
    // hidden while a menu is open.
    showMinimap = !showMinimap;
    setText(showHideMinimapButton, "showHideMinimapButton", showMinimap ? "-" : "+");
}

void Manager::openMissionPanel() { setShown(missionPanel, "missionPanel", true); }

void Manager::Info() {
    ToggleUI(false);
    GameObject* t = need(tutorial, "tutorial");
    if (!t) return;
    // Time is not stopped here: the tween is given the name of the freez sequence, which sets the
    // scale to 0.
    engine().tweens().scaleTo(t, {1, 1}, 0.5f, Ease::Spring, gameObject().ref(), "freez");
}

void Manager::InfoQuit() {
    ToggleUI(true);
    GameObject* t = need(tutorial, "tutorial");
    if (!t) return;
    engine().tweens().scaleTo(t, {0, 0}, 0.3f, Ease::Linear);
    // Time runs again at once, without waiting for the 0.3 seconds in which the tutorial shrinks.
    engine().setTimeScale(1);
}

void Manager::endGame() { engine().quit(); }

}  // namespace bf
