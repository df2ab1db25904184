#include "battle/battle_series.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "battle/castle.h"
#include "battle/character.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"

namespace bf {

namespace {

float castleTotal(Scene& scene, const std::string& tag) {
    float sum = 0;
    for (GameObject* o : scene.findWithTag(tag))
        if (Castle* c = o->get<Castle>(); c && c->lives > 0) sum += c->lives;
    return sum;
}

std::string troopName(const GameObject& o) {
    const Template* t = o.sourceTemplate();
    return t ? t->name() : o.name();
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

BattleSeries::TroopType& BattleSeries::type(const std::string& name) {
    for (TroopType& t : types_)
        if (t.name == name) return t;
    types_.push_back({name});
    return types_.back();
}

void BattleSeries::countDeaths() {
    std::erase_if(counted_, [](const ObjectRef& r) { return !r.live(); });
    auto fallen = [&](GameObject* o) {
        Character* c = o->getInChildren<Character>();
        if (!c || c->lives >= 1) return false;
        if (std::find(counted_.begin(), counted_.end(), ObjectRef(o)) != counted_.end()) return false;
        counted_.push_back(o);
        return true;
    };
    const std::vector<GameObject*> ours = scene().findWithTag(playerUnitTag);
    for (GameObject* o : ours) {
        type(troopName(*o));  // every type placed has a row, kills or not
        if (fallen(o)) ++type(troopName(*o)).losses;
    }
    for (GameObject* e : scene().findWithTag(enemyUnitTag)) {
        if (!fallen(e)) continue;
        const GameObject* killer = nullptr;
        float best = 0;
        for (GameObject* o : ours) {
            Character* c = o->getInChildren<Character>();
            if (!c || c->lives < 1 || c->currentTarget.get() != e) continue;
            float d = distance(o->position(), e->position());
            if (!killer || d < best) killer = o, best = d;
        }
        ++type(killer ? troopName(*killer) : std::string("Bomb")).kills;
    }
}

void BattleSeries::lateUpdate() {
    countDeaths();
    Sample now = measure();
    const long second = std::isfinite(now.time) ? static_cast<long>(std::floor(now.time)) : lastSecond_;
    // The last entry follows the battle until a new second begins.
    if (samples_.empty() || second > lastSecond_) samples_.push_back(now);
    else samples_.back() = now;
    lastSecond_ = std::max(lastSecond_, second);
}

std::string BattleSeries::json() const {
    using nlohmann::json;
    json t = json::array(), pc = json::array(), ec = json::array(), pu = json::array(), eu = json::array();
    for (const Sample& s : samples_) {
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
