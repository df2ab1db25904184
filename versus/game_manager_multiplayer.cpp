/*
 * Runs a two-player match from a manager on each player object. Managers enter a shared roster on
 * awake, and the number of active ones decides both a newcomer's side and whether time runs.
 * OnStartLocalPlayer must tag a player's castles before start reads the opening totals that the
 * bars are measured against. After that, update sums the castles again each frame, refreshes the
 * HUD, and on the host's object passes the final figures through RpcEndBattle to each shown
 * player's endBattle. The connection screen and battleEnded are shared by both managers, while the
 * fade state and resultShown_ belong to each one.
 */
#include "versus/game_manager_multiplayer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_graphs.h"
#include "battle/castle.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/replays.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "shared/names.h"
#include "shared/tags.h"
#include "versus/character_manager_multiplayer.h"
#include "versus/players.h"

namespace bf {

namespace {

constexpr Color kDefeat{0.9f, 0.2f, 0.2f, 0.95f};
constexpr Color kVictory{0, 0.7f, 0.8f, 0.95f};

// Holds plain pointers that it does not own: awake adds a manager and onDestroy must remove it, or
// count would read a dead object.
std::vector<GameManagerMultiplayer*>& roster() {
    static std::vector<GameManagerMultiplayer*> all;
    return all;
}

// The message is also the key for logging once, so callers that run every frame, such as
// showCastleHud, do not flood the log.
void missing(const std::string& what) {
    log::once("GameManagerMultiplayer: " + what, "GameManagerMultiplayer: {}", what);
}

// Castles at or below zero are left out so that overkill cannot eat into the others: lives of 100
// and -20 give 100, not 80. Tagged objects without a Castle are skipped too, since
// OnStartLocalPlayer tags every child that has no Camera.
float castleTotal(Scene& scene, const char* tag) {
    float sum = 0;
    for (GameObject* o : scene.findWithTag(tag))
        if (auto* c = o->get<Castle>(); c && c->lives > 0) sum += c->lives;
    return sum;
}

CanvasGroup* groupOf(const ObjectRef& r) {
    GameObject* o = r.get();
    return o ? o->get<CanvasGroup>() : nullptr;
}

// An empty reference or an object without a Text is passed over silently, so a HUD with missing
// pieces still works; hud has already logged the gap.
void setText(const ObjectRef& r, const std::string& s) {
    if (GameObject* o = r.get())
        if (auto* t = o->get<Text>()) t->text = s;
}

void setBar(const ObjectRef& r, float fill, Color c) {
    if (GameObject* o = r.get())
        if (auto* i = o->get<Image>()) {
            i->setFillAmount(fill);
            i->color = c;
        }
}

// Cuts the fraction off instead of rounding: 249.9 shows as 249. A side with 0.4 left therefore
// shows 0 although its battle is not yet lost.
std::string whole(float v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

}  // namespace

// The roster may hold managers of other scenes or on hidden objects, so both are filtered out
// here.
int GameManagerMultiplayer::count(Scene& scene) {
    int n = 0;
    for (auto* g : roster())
        if (&g->scene() == &scene && g->gameObject().activeInHierarchy()) ++n;
    return n;
}

void GameManagerMultiplayer::fields(Fields& f) {
    f.field("fadespeed", fadespeed);
    f.field("cam", cam);
}

void GameManagerMultiplayer::operations(Operations& o) {
    o.op("OnStartLocalPlayer", [this] { OnStartLocalPlayer(); });
    o.op("backToMenu", [this] { backToMenu(); });
    o.op("mainMenu", [this] { mainMenu(); });
}

void GameManagerMultiplayer::awake() { roster().push_back(this); }

void GameManagerMultiplayer::onDestroy() { std::erase(roster(), this); }

CharacterManagerMultiplayer* GameManagerMultiplayer::command() const {
    return gameObject().get<CharacterManagerMultiplayer>();
}

// A missing object is logged and returned as null, and start goes on with the remaining lookups.
GameObject* GameManagerMultiplayer::hud(const char* name) {
    GameObject* o = versus::hudObject(gameObject(), name);
    if (!o) missing(std::string("no HUD object \"") + name + "\" under the player's \"Camera\"");
    return o;
}

void GameManagerMultiplayer::start() {
    // The player on the left half looks the other way along the field.
    gameObject().setLocalRotation(gameObject().position().x < 0 ? Quat::euler(0, 180, 0) : Quat::identity());
    leftCastleStrengthText = hud("Left castle strength text");
    rightCastleStrengthText = hud("Right castle strength text");
    leftCastleStrengthBar = hud("Left castle strength bar");
    rightCastleStrengthBar = hud("Right castle strength bar");
    connectionPanel = scene().find("Connection");
    battleResultPanel = hud("Battle result");
    battleResultTitle = hud("result title");
    battleResultDuration = hud("duration");
    battleResultKilledEnemies = hud("killed enemies");
    battleResultKilledAllies = hud("killed allies");
    if (GameObject* p = battleResultPanel.get()) p->setActive(false);
    if (CanvasGroup* g = groupOf(connectionPanel)) alpha = g->alpha;
    else missing("no shown \"Connection\" screen with a CanvasGroup");
    // The flag is static and can still be true from an earlier battle; left set, it would keep
    // battleDuration from counting.
    battleEnded = false;
    GetCastleStrength();
    // These totals are taken once and become the full length of the bars, so the castles must
    // carry their player tags by now.
    player1CastleStrengthStart = player1CastleStrength;
    player2CastleStrengthStart = player2CastleStrength;
}

void GameManagerMultiplayer::GetCastleStrength() {
    player1CastleStrength = castleTotal(scene(), tags::kPlayer1Castle);
    player2CastleStrength = castleTotal(scene(), tags::kPlayer2Castle);
}

void GameManagerMultiplayer::update() {
    const float dt = engine().time().deltaTime;
    if (count(scene()) == 2) {
        if (!battleEnded) battleDuration += dt;

        // The connection screen fades out once both players are here.
        GameObject* screen = connectionPanel.get();
        // Both managers fade the same screen, each with its own alpha, so the other one may
        // already have hidden it.
        const bool shown = screen && screen->activeSelf();
        if (shown && !fading) {
            // Time is started only on the frame the fade begins. Setting it on every frame would
            // undo the stop made once the result panel is opaque.
            engine().setTimeScale(1);
            fading = true;
        }
        // Testing fading as well lets this manager finish its own countdown and clear the flag
        // after the other has hidden the screen.
        if (shown || fading) {
            if (alpha > 0) {
                // The member may drop below zero while the group is held at 0. With 0.01 left and
                // a step of 0.02 it becomes -0.01, and the next frame takes the other branch and
                // hides the screen.
                alpha -= dt * fadespeed;
                if (CanvasGroup* g = groupOf(connectionPanel)) g->alpha = std::max(alpha, 0.0f);
            } else {
                fading = false;
                if (screen) screen->setActive(false);
            }
        }

        GetCastleStrength();
        showCastleHud();

        // Only the host's manager reports the end, so both panels get the same duration and kills.
        // The call repeats each frame while a side is at zero; endBattle ignores the repeats.
        if (CharacterManagerMultiplayer* c = command(); c && c->host)
            if (player1CastleStrength <= 0 || player2CastleStrength <= 0)
                RpcEndBattle(player1CastleStrength, player2CastleStrength, battleDuration, c->player1kills,
                             c->player2kills);
    } else {
        engine().setTimeScale(0);
    }

    // The own result panel fades in; when it is opaque the battle stops.
    if (resultShown_) {
        CanvasGroup* g = groupOf(battleResultPanel);
        if (g && g->alpha < 1) {
            // The step is capped at exactly 1, which makes the test above fail on the next frame
            // and lets time stop. At fadespeed 0.5 the fade takes 2 seconds of summed dt. A panel
            // without a CanvasGroup stops time at once.
            g->alpha = std::min(1.0f, g->alpha + dt * fadespeed);
        } else if (engine().timeScale() != 0) {
            engine().setTimeScale(0);
        }
    }
}

void GameManagerMultiplayer::showCastleHud() {
    CharacterManagerMultiplayer* c = command();
    if (!c) return missing("no CharacterManagerMultiplayer beside it");
    // A side that started with no castle strength gets an empty bar instead of a division by zero.
    // Otherwise 150 left of 300 gives a fill of 0.5.
    const float p1 = player1CastleStrengthStart > 0 ? player1CastleStrength / player1CastleStrengthStart : 0;
    const float p2 = player2CastleStrengthStart > 0 ? player2CastleStrength / player2CastleStrengthStart : 0;
    const bool one = c->host;
    // With player 1 at 150 of 300 and player 2 at 200 of 200, player 2 sees 200 and a full blue
    // bar on the left, 150 and a half red bar on the right.
    setText(leftCastleStrengthText, whole(one ? player1CastleStrength : player2CastleStrength));
    setText(rightCastleStrengthText, whole(one ? player2CastleStrength : player1CastleStrength));
    setBar(leftCastleStrengthBar, one ? p1 : p2, one ? versus::kRed : versus::kBlue);
    setBar(rightCastleStrengthBar, one ? p2 : p1, one ? versus::kBlue : versus::kRed);
}

void GameManagerMultiplayer::RpcEndBattle(float player1Castle, float player2Castle, float duration, int player1kills,
                                          int player2kills) {
    // Every player whose half is shown sees the result from its own side.
    for (CharacterManagerMultiplayer* c : CharacterManagerMultiplayer::inScene(scene())) {
        GameObject& player = c->gameObject();
        if (!versus::cameraShown(player)) continue;
        if (auto* g = player.get<GameManagerMultiplayer>())
            g->endBattle(player1Castle, player2Castle, duration, player1kills, player2kills);
    }
}

void GameManagerMultiplayer::endBattle(float player1Castle, float player2Castle, float duration, int player1kills,
                                       int player2kills) {
    // Makes the call harmless when repeated, so the figures of the first call stay on the panel.
    if (resultShown_) return;
    CharacterManagerMultiplayer* c = command();
    GameObject* panel = battleResultPanel.get();
    if (!c || !panel) return missing("endBattle needs a CharacterManagerMultiplayer and a \"Battle result\" panel");
    // Made transparent before it is shown, so that update can fade it in from zero.
    if (CanvasGroup* g = panel->get<CanvasGroup>()) g->alpha = 0;
    const bool host = c->host;
    // Defeat is tested before victory, so when both sides fall in the same frame both players read
    // DEFEAT and the recording ends as a draw.
    const bool defeat = (host && player1Castle <= 0) || (!host && player2Castle <= 0);
    const bool victory = (host && player2Castle <= 0) || (!host && player1Castle <= 0);
    Image* image = panel->get<Image>();
    if (defeat) {
        if (image) image->color = kDefeat;
        setText(battleResultTitle, "DEFEAT");
    } else if (victory) {
        if (image) image->color = kVictory;
        setText(battleResultTitle, "VICTORY");
    }
    // The graphs draw this player's side in its own colour.
    if (GameObject* o = versus::hudObject(gameObject(), "Battle graphs"))
        if (auto* graphs = o->get<BattleGraphs>()) {
            graphs->playerColor = host ? versus::kRedLine : versus::kBlueLine;
            graphs->enemyColor = host ? versus::kBlueLine : versus::kRedLine;
        }
    // The two counters swap places for player 2: with player1kills 7 and player2kills 4, the host
    // reads 7 enemies and 4 allies, the other player 4 and 7.
    setText(battleResultKilledEnemies, std::to_string(host ? player1kills : player2kills));
    setText(battleResultKilledAllies, std::to_string(host ? player2kills : player1kills));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1fs", static_cast<double>(duration));
    setText(battleResultDuration, buf);
    panel->setActive(true);
    resultShown_ = true;
    battleEnded = true;
    // The first result shown ends the recording of the battle (both players' managers get here).
    engine().replays().finish(player2Castle <= 0 && player1Castle > 0   ? "player1"
                              : player1Castle <= 0 && player2Castle > 0 ? "player2"
                                                                        : "draw");
}

void GameManagerMultiplayer::OnStartLocalPlayer() {
    Scene& s = scene();
    const std::vector<GameObject*> flags = s.findWithTag(tags::kFlag);
    // This player's own manager must already be counted: a count of 2 makes it player 2, and any
    // other count makes it player 1 and host.
    const int n = count(s);
    GameObject& self = gameObject();
    for (GameObject* child : self.children())
        if (!child->get<Camera>()) child->setTag(n == 2 ? tags::kPlayer2Castle : tags::kPlayer1Castle);
    const float x = self.position().x;
    for (GameObject* flag : flags) {
        const float fx = flag->position().x;
        // A flag belongs to the player on the same side of x = 0; a flag or player standing
        // exactly at 0 matches nothing.
        if ((x < 0 && fx < 0) || (x > 0 && fx > 0))
            if (auto* cloth = flag->getInChildren<MeshRenderer>(true))
                cloth->color = n == 2 ? versus::kPlayer2Body : versus::kPlayer1Body;
    }
    if (n != 2)
        if (CharacterManagerMultiplayer* c = command()) c->host = true;
    // The player's camera and HUD take the half of the screen on the player's side.
    const Rect half = versus::screenHalf(x);
    if (GameObject* camera = cam.get()) {
        camera->setActive(true);
        if (auto* c = camera->get<Camera>()) c->viewport = half;
        std::vector<Canvas*> canvases;
        camera->getAllInChildren<Canvas>(canvases, true);
        // The canvases need the same half as the camera, or the HUD would not line up with the
        // player's view.
        for (Canvas* cv : canvases) cv->viewport = half;
    } else {
        missing("'cam' is not set");
    }
}

void GameManagerMultiplayer::backToMenu() { engine().loadScene(engine().currentSceneIndex()); }

void GameManagerMultiplayer::mainMenu() { engine().loadScene(0); }

}  // namespace bf
