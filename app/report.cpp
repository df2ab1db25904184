/*
 * Collects what a run did into one JSON document. During the run StateTrace::afterFrame adds
 * battle hashes to its samples; at the end runReport reads the engine and its current scene and
 * takes those samples in, and reportText turns the result into text. Component fields, values and
 * series arrive as JSON text and are parsed without exceptions, so a bad one does not stop the
 * report. Several keys are written just when there is something to put in them, so a reader must
 * allow for their absence.
 */
#include "app/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "battle/battle_series.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/process_values.h"
#include "platform/engine/scene.h"
#include "platform/headless/headless_backend.h"
#include "platform/render/render_settings.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "shared/state_hash.h"
#include "shared/tags.h"

namespace bf {

using json = nlohmann::json;

std::string hashText(uint64_t hash) {
    // Sixteen digits and the terminating zero. The padding keeps leading zeros, so 255 gives
    // 00000000000000ff, and the cast matches %llx whatever type uint64_t is.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

void StateTrace::afterFrame(Engine& engine, long frame) {
    const double t = engine.time().time;
    // Rounds down, so 3.7 belongs to second 3. The time is capped and tested for being finite
    // before the cast, because converting a double that does not fit in a long is undefined; a
    // time that is not finite counts as -1.
    const long second = std::isfinite(t) ? static_cast<long>(std::floor(std::min(t, 1e12))) : -1;
    // Game time going back means the scene was loaded again (Restart, a replay).
    const bool reloaded = t < time_;
    time_ = t;
    if (engine.currentSceneIndex() == scene_ && second <= second_ && !reloaded) return;
    scene_ = engine.currentSceneIndex();
    second_ = second;
    samples_.push_back({{"scene", scene_},
                        {"second", second},
                        {"frame", frame},
                        {"hash", hashText(battleStateHash(engine.scene()))}});
}

std::string reportText(const json& report) { return report.dump(2, ' ', false, json::error_handler_t::replace); }

// Describes the scene as it stands at the call, so it belongs after the last frame. `trace` may be
// null, and then "state_hashes" is left out.
json runReport(Engine& engine, long frames, double seconds, const StateTrace* trace) {
    Scene& scene = engine.scene();
    json r;
    r["scene"] = engine.currentSceneIndex();
    r["frames"] = frames;
    r["seconds"] = seconds;
    r["time_scale"] = engine.timeScale();
    r["game_time"] = engine.time().time;  // scaled seconds: stops when a result freezes the battle

    // Each of these tags gets an entry whatever its count, so a reader need not test for the key.
    json tags = json::object();
    for (const char* t : {tags::kKnight, tags::kEnemy, tags::kPlayerCastle, tags::kEnemyCastle,
                          tags::kPlayer1Unit, tags::kPlayer2Unit, tags::kPlayer1Castle, tags::kPlayer2Castle})
        tags[t] = scene.countWithTag(t);
    r["tags"] = tags;

    json castles = json::array();
    for (const char* t : {tags::kPlayerCastle, tags::kEnemyCastle, tags::kPlayer1Castle, tags::kPlayer2Castle}) {
        for (GameObject* o : scene.findWithTag(t)) {
            json c{{"name", o->name()}, {"tag", t}};
            // A castle with neither component has no "fields". Should an object carry both, the
            // second replaces the first.
            for (const char* type : {"Castle", "CastleMultiplayer"})
                if (Behaviour* b = o->get(type)) c["fields"] = json::parse(fieldsToJson(*b), nullptr, false);
            castles.push_back(c);
        }
    }
    r["castles"] = castles;
    // Lives left per castle tag. Negative lives count as zero, so castles with 40 and -5 add up to
    // 40, not 35.
    json totals = json::object();
    for (const char* t : {tags::kPlayerCastle, tags::kEnemyCastle, tags::kPlayer1Castle, tags::kPlayer2Castle}) {
        double sum = 0;
        for (GameObject* o : scene.findWithTag(t))
            if (Behaviour* b = o->get("Castle")) {
                json f = json::parse(fieldsToJson(*b), nullptr, false);
                // contains() is false on anything but an object, so fields that failed to parse
                // add nothing instead of throwing.
                if (f.contains("lives") && f["lives"].is_number()) sum += std::max(0.0, f["lives"].get<double>());
            }
        totals[t] = sum;
    }
    r["castle_totals"] = totals;

    // Two-player battles: each player object's gold, kills and shown result.
    json players = json::array();
    for (GameObject* o : scene.allObjects()) {
        // Just root objects qualify: for an object with a parent the pointer is null and the loop
        // moves on.
        Behaviour* command = o->parent() ? nullptr : o->get("CharacterManagerMultiplayer");
        if (!command) continue;
        json f = json::parse(fieldsToJson(*command), nullptr, false);
        json p{{"object", o->name()}};
        for (const char* k : {"host", "gold", "player1kills", "player2kills"})
            if (f.contains(k)) p[k] = f[k];
        GameObject* title = o->findInChildren("result title");
        // The text is reported while the title is active, so "result" is absent as long as the
        // title is hidden.
        if (auto* t = title && title->activeInHierarchy() ? title->get<Text>() : nullptr) p["result"] = t->text;
        players.push_back(p);
    }
    if (!players.empty()) r["players"] = players;

    json values = json::object();
    for (const auto& v : values::all()) values[v.name] = json::parse(v.json(), nullptr, false);
    r["values"] = values;
    // The graphics and sound settings in effect (as the backend applied them).
    const AppliedQuality q = engine.backend().appliedQuality();
    const auto names = QualitySettings::names();
    const Color amb = RenderSettings::ambientLight;
    // A quality level outside the list of names is reported with a null name instead of reading
    // past the end.
    r["settings"] = {{"quality_level", q.qualityLevel},
                     {"quality_name", q.qualityLevel >= 0 && q.qualityLevel < static_cast<int>(names.size())
                                          ? json(names[static_cast<size_t>(q.qualityLevel)])
                                          : json()},
                     {"anti_aliasing", q.antiAliasing},
                     {"vsync", q.vSyncCount},
                     {"texture_mip_limit", q.masterTextureLimit},
                     {"anisotropic_filtering", q.anisotropicFiltering},
                     {"shadow_distance", q.shadowDistance},
                     {"shadow_cascades", q.shadowCascades},
                     {"shadow_projection", q.shadowProjection == 1 ? "stable fit" : "close fit"},
                     {"shadow_resolution", q.shadowResolution},
                     {"render_scale", q.renderScale},
                     {"ambient_light", {amb.r, amb.g, amb.b, amb.a}},
                     {"master_volume", engine.backend().masterVolume()}};
    r["spawned"] = scene.spawnedCounts();
    r["removed"] = scene.removedCounts();

    // Every shown UI element by name, once, in creation order.
    json shown = json::array();
    std::set<std::string> seen;
    for (GameObject* o : scene.allObjects()) {
        UiRect* u = o->get<UiRect>();
        // The name is recorded last, after the element has proved to be shown. Otherwise a hidden
        // element would use up the name and keep a shown one with the same name out of the list.
        if (u && u->shown() && seen.insert(o->name()).second) shown.push_back(o->name());
    }
    r["shown"] = shown;
    GameObject* hovered = engine.events().hovered();
    // Null when the pointer is over nothing, so the key is there either way.
    r["pointer_over"] = hovered ? json(hovered->name()) : json();

    // The played sounds come from the headless backend, so a windowed run has no "sounds" key.
    if (auto* hb = dynamic_cast<HeadlessBackend*>(&engine.backend())) r["sounds"] = hb->played();
    // The two-player battle has a series per player, each from its own side:
    // "series" is player 1's, "series_by_player" has them all.
    json series = json::array();
    for (GameObject* o : scene.allObjects())
        if (BattleSeries* b = o->get<BattleSeries>()) series.push_back(json::parse(b->json(), nullptr, false));
    if (!series.empty()) r["series"] = series.front();
    if (series.size() > 1) r["series_by_player"] = series;
    // Uses the same hash and format as the trace's samples, so the final state can be compared
    // with them directly.
    r["state_hash"] = hashText(battleStateHash(scene));
    if (trace) r["state_hashes"] = trace->samples();
    r["log"] = log::last(100);
    return r;
}

}  // namespace bf
