#include "app/report.h"

#include <set>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/process_values.h"
#include "platform/engine/scene.h"
#include "platform/headless/headless_backend.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_rect.h"
#include "shared/tags.h"

namespace bf {

using json = nlohmann::json;

json runReport(Engine& engine, long frames, double seconds) {
    Scene& scene = engine.scene();
    json r;
    r["scene"] = engine.currentSceneIndex();
    r["frames"] = frames;
    r["seconds"] = seconds;
    r["time_scale"] = engine.timeScale();
    r["game_time"] = engine.time().time;  // scaled seconds: stops when a result freezes the battle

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
    r["log"] = log::last(100);
    return r;
}

}  // namespace bf
