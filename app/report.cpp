#include "app/report.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/process_values.h"
#include "platform/engine/scene.h"
#include "platform/headless/headless_backend.h"
#include "platform/render/render_settings.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"
#include "shared/state_hash.h"
#include "shared/tags.h"

namespace bf {

using json = nlohmann::json;

std::string hashText(uint64_t hash) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

void StateTrace::afterFrame(Engine& engine, long frame) {
    const double t = engine.time().time;
    const long second = std::isfinite(t) ? static_cast<long>(std::floor(std::min(t, 1e12))) : -1;
    if (engine.currentSceneIndex() == scene_ && second <= second_) return;
    scene_ = engine.currentSceneIndex();
    second_ = second;
    samples_.push_back({{"scene", scene_},
                        {"second", second},
                        {"frame", frame},
                        {"hash", hashText(battleStateHash(engine.scene()))}});
}

std::string reportText(const json& report) { return report.dump(2, ' ', false, json::error_handler_t::replace); }

json runReport(Engine& engine, long frames, double seconds, const StateTrace* trace) {
    Scene& scene = engine.scene();
    json r;
    r["scene"] = engine.currentSceneIndex();
    r["frames"] = frames;
    r["seconds"] = seconds;
    r["time_scale"] = engine.timeScale();

    json tags = json::object();
    for (const char* t : {tags::kKnight, tags::kEnemy, tags::kPlayerCastle, tags::kEnemyCastle,
                          tags::kPlayer1Unit, tags::kPlayer2Unit, tags::kPlayer1Castle, tags::kPlayer2Castle})
        tags[t] = scene.countWithTag(t);
    r["tags"] = tags;

    json castles = json::array();
    for (const char* t : {tags::kPlayerCastle, tags::kEnemyCastle, tags::kPlayer1Castle, tags::kPlayer2Castle}) {
        for (GameObject* o : scene.findWithTag(t)) {
            json c{{"name", o->name()}, {"tag", t}};
            for (const char* type : {"Castle", "CastleMultiplayer"})
                if (Behaviour* b = o->get(type)) c["fields"] = json::parse(fieldsToJson(*b), nullptr, false);
            castles.push_back(c);
        }
    }
    r["castles"] = castles;

    json values = json::object();
    for (const auto& v : values::all()) values[v.name] = json::parse(v.json(), nullptr, false);
    r["values"] = values;
    // The graphics and sound settings in effect (as the backend applied them).
    const AppliedQuality q = engine.backend().appliedQuality();
    const auto names = QualitySettings::names();
    const Color amb = RenderSettings::ambientLight;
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
        if (u && u->shown() && seen.insert(o->name()).second) shown.push_back(o->name());
    }
    r["shown"] = shown;
    GameObject* hovered = engine.events().hovered();
    r["pointer_over"] = hovered ? json(hovered->name()) : json();

    if (auto* hb = dynamic_cast<HeadlessBackend*>(&engine.backend())) r["sounds"] = hb->played();
    r["state_hash"] = hashText(battleStateHash(scene));
    if (trace) r["state_hashes"] = trace->samples();
    r["log"] = log::last(100);
    return r;
}

}  // namespace bf
