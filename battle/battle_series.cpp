/*
 * Follows a battle frame by frame and keeps a time series and a table of troop types. Each
 * lateUpdate first settles deaths, then measures both sides by their tags, raises the starting
 * strengths if needed and writes the newest sample. Deaths are found in two ways: a unit seen with
 * less than one life is counted at once, while one of a kind removed as it dies is remembered
 * alive and counted when its reference goes dead. The json method lays the same data out as
 * parallel arrays.
 */
#include "battle/battle_series.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "battle/castle.h"
#include "battle/character.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "versus/character_multiplayer.h"

namespace bf {

namespace {

// Strengths of 300, 0 and -5 give 300: a fallen castle still in the scene must not take from the
// others.
float castleTotal(Scene& scene, const std::string& tag) {
    float sum = 0;
    for (GameObject* o : scene.findWithTag(tag))
        if (Castle* c = o->get<Castle>(); c && c->lives > 0) sum += c->lives;
    return sum;
}

// Copies of one template share a row whatever each object is called; an object without a template
// goes by its own name.
std::string troopName(const GameObject& o) {
    const Template* t = o.sourceTemplate();
    return t ? t->name() : o.name();
}

// A unit's lives and target, from the level's or the two-player battle's unit.
struct Unit {
    float lives = 0;
    const GameObject* target = nullptr;
    bool removedOnDeath = false;
};

std::optional<Unit> unitOf(GameObject& o) {
    if (Character* c = o.getInChildren<Character>()) return Unit{c->lives, c->currentTarget.get()};
    if (CharacterMultiplayer* c = o.getInChildren<CharacterMultiplayer>()) return Unit{c->lives, c->currentTarget.get(), true};
    return std::nullopt;
}

}  // namespace

void BattleSeries::fields(Fields& f) {
    f.field("playerUnitTag", playerUnitTag);
    f.field("enemyUnitTag", enemyUnitTag);
    f.field("playerCastleTag", playerCastleTag);
    f.field("enemyCastleTag", enemyCastleTag);
}

void BattleSeries::start() {
    Sample s = measure();
    playerStart_ = s.playerCastle;
    enemyStart_ = s.enemyCastle;
}

BattleSeries::Sample BattleSeries::measure() const {
    Sample s;
    s.time = engine().time().time;
    s.playerCastle = castleTotal(scene(), playerCastleTag);
    s.enemyCastle = castleTotal(scene(), enemyCastleTag);
    s.playerUnits = static_cast<int>(scene().countWithTag(playerUnitTag));
    s.enemyUnits = static_cast<int>(scene().countWithTag(enemyUnitTag));
    return s;
}

// Adds a row with zero counts for a new name. A later addition can move the rows, so the reference
// is for immediate use.
BattleSeries::TroopType& BattleSeries::type(const std::string& name) {
    for (TroopType& t : types_)
        if (t.name == name) return t;
    types_.push_back({name});
    return types_.back();
}

void BattleSeries::countDeaths() {
    // A two-player unit is removed the moment it dies: one seen alive last
    // frame and gone now fell, to the killer it had then.
    for (const Vanishing& v : vanishing_) {
        // Still in the scene: it is looked at afresh below, since the list is rebuilt each frame.
        if (v.unit.live()) continue;
        if (v.own) ++type(v.name).losses;
        else ++type(v.killer.empty() ? std::string("Bomb") : v.killer).kills;
    }
    vanishing_.clear();

    std::erase_if(counted_, [](const ObjectRef& r) { return !r.live(); });
    auto fallen = [&](GameObject* o) {
        std::optional<Unit> u = unitOf(*o);
        // The same limit as Character's own death check: 0.4 lives is fallen, 1.0 is not. The
        // counted_ list then keeps a body seen on several frames from counting twice.
        if (!u || u->lives >= 1) return false;
        if (std::find(counted_.begin(), counted_.end(), ObjectRef(o)) != counted_.end()) return false;
        counted_.push_back(o);
        return true;
    };
    const std::vector<GameObject*> ours = scene().findWithTag(playerUnitTag);
    auto killerOf = [&](const GameObject* e) {
        const GameObject* killer = nullptr;
        float best = 0;
        for (GameObject* o : ours) {
            std::optional<Unit> u = unitOf(*o);
            // Fallen units get no credit, and of two equally near the first found wins.
            if (!u || u->lives < 1 || u->target != e) continue;
            float d = distance(o->position(), e->position());
            if (!killer || d < best) killer = o, best = d;
        }
        return killer;
    };
    for (GameObject* o : ours) {
        type(troopName(*o));  // every type placed has a row, kills or not
        if (fallen(o)) ++type(troopName(*o)).losses;
        else if (std::optional<Unit> u = unitOf(*o); u && u->removedOnDeath && u->lives >= 1)
            vanishing_.push_back({o, true, troopName(*o), {}});
    }
    for (GameObject* e : scene().findWithTag(enemyUnitTag)) {
        if (fallen(e)) {
            const GameObject* killer = killerOf(e);
            ++type(killer ? troopName(*killer) : std::string("Bomb")).kills;
        } else if (std::optional<Unit> u = unitOf(*e); u && u->removedOnDeath && u->lives >= 1) {
            const GameObject* killer = killerOf(e);
            // The killer is worked out while the enemy still stands and kept as text, because both
            // may be gone by the next frame.
            vanishing_.push_back({e, false, troopName(*e), killer ? troopName(*killer) : std::string()});
        }
    }
}

void BattleSeries::lateUpdate() {
    countDeaths();
    Sample now = measure();
    // The two-player castles get their sides' tags only once the player
    // comes in, so the full strength is the most seen, not the first.
    playerStart_ = std::max(playerStart_, now.playerCastle);
    enemyStart_ = std::max(enemyStart_, now.enemyCastle);
    // At 3.7 the second is 3 and opens an entry, which 3.9 then overwrites; a jump to 6.1 adds one
    // entry, not three. A time that isn't finite has no whole second to cast to, so it stays in
    // the current one.
    const long second = std::isfinite(now.time) ? static_cast<long>(std::floor(now.time)) : lastSecond_;
    // The last entry follows the battle until a new second begins.
    if (samples_.empty() || second > lastSecond_) samples_.push_back(now);
    else samples_.back() = now;
    // Should time run backwards, the largest second stays, so no second is opened twice.
    lastSecond_ = std::max(lastSecond_, second);
}

std::string BattleSeries::json() const {
    using nlohmann::json;
    json t = json::array(), pc = json::array(), ec = json::array(), pu = json::array(), eu = json::array();
    for (const Sample& s : samples_) {
        // Rounded to milliseconds: 12.34567 becomes 12.346.
        t.push_back(std::round(s.time * 1000) / 1000);
        pc.push_back(s.playerCastle);
        ec.push_back(s.enemyCastle);
        pu.push_back(s.playerUnits);
        eu.push_back(s.enemyUnits);
    }
    json types = json::array();
    for (const TroopType& ty : types_) types.push_back({{"type", ty.name}, {"kills", ty.kills}, {"losses", ty.losses}});
    json j{{"time", t},
           {"player_castle", pc},
           {"enemy_castle", ec},
           {"player_units", pu},
           {"enemy_units", eu},
           {"player_castle_start", playerStart_},
           {"enemy_castle_start", enemyStart_},
           {"troop_types", types}};
    return j.dump();
}

}  // namespace bf
