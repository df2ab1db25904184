#include "platform/engine/loader.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/template_data.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_world.h"

namespace bf {

using nlohmann::json;

namespace {

struct Place {
    std::string file;
    std::string object;
    std::string component;
};

std::string describe(const Place& p, const std::string& field) {
    std::string s = p.file + ": object '" + p.object + "'";
    if (!p.component.empty()) s += ", " + p.component;
    if (!field.empty()) s += ", field '" + field + "'";
    return s;
}

// A behaviour waiting for its object references (they may point at objects
// made later in the same file).
struct PendingRefs {
    Behaviour* behaviour;
    const json* data;
    Place place;
    GameObject* scopeRoot;
};

struct BuildContext {
    BuildContext(Scene& s, std::string f) : scene(s), file(std::move(f)) {}
    Scene& scene;
    std::string file;
    std::vector<std::string> errors;
    std::vector<PendingRefs> pending;
    std::vector<GameObject*> built;  // creation order
    std::map<const GameObject*, GameObject*> cloneMap;
    std::vector<std::unique_ptr<json>> overrides;  // pending entries point into these
    int depth = 0;

    void error(const std::string& msg) {
        errors.push_back(msg);
        log::error("{}", msg);
    }
};

GameObject* findInTree(GameObject* root, std::string_view name) {
    if (root->name() == name) return root;
    return root->findInChildren(name);
}

GameObject* resolveName(BuildContext& ctx, GameObject* scope, const std::string& path, bool whole);

// "a/b" is the child b of a, unless an object is named "a/b" itself
// (HUD buttons such as "Show/hide units").
GameObject* resolvePath(BuildContext& ctx, GameObject* scope, const std::string& path) {
    if (path.find('/') != std::string::npos)
        if (GameObject* o = resolveName(ctx, scope, path, true)) return o;
    return resolveName(ctx, scope, path, false);
}

GameObject* resolveName(BuildContext& ctx, GameObject* scope, const std::string& path, bool whole) {
    std::string first = path, rest;
    auto slash = whole ? std::string::npos : path.find('/');
    if (slash != std::string::npos) {
        first = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    GameObject* o = nullptr;
    if (scope) o = findInTree(scope, first);
    if (!o)
        for (GameObject* b : ctx.built)
            if (b->name() == first) {
                o = b;
                break;
            }
    if (!o)
        for (GameObject* b : ctx.scene.allObjects())
            if (b->name() == first) {
                o = b;
                break;
            }
    while (o && !rest.empty()) {
        std::string part = rest;
        auto slash = rest.find('/');
        if (slash != std::string::npos) {
            part = rest.substr(0, slash);
            rest = rest.substr(slash + 1);
        } else {
            rest.clear();
        }
        o = o->child(part);
    }
    return o;
}

bool readFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    out = v.get<float>();
    return true;
}

bool readVec(const json& v, float* out, size_t minN, size_t maxN) {
    if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (!readFloat(v[i], out[i])) return false;
    return true;
}

// Reads fields from JSON. Phase Values fills everything but object
// references; phase Refs fills only those.
class JsonReader : public Fields {
public:
    enum class Phase { Values, Refs };
    JsonReader(BuildContext& ctx, const json& data, Place place, Phase phase, GameObject* scope)
        : ctx_(ctx), place_(std::move(place)), phase_(phase), scope_(scope) {
        stack_.push_back({&data, {}, {}});
    }

    void field(const char* n, bool& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_boolean()) v = j->get<bool>();
            else bad(n, "expected true or false");
        }
    }
    void field(const char* n, int& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_number_integer()) v = j->get<int>();
            else if (j->is_number_float() && j->get<double>() == static_cast<int>(j->get<double>())) v = static_cast<int>(j->get<double>());
            else bad(n, "expected a whole number");
        }
    }
    void field(const char* n, float& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!readFloat(*j, v)) bad(n, "expected a number");
        }
    }
    void field(const char* n, std::string& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_string()) v = j->get<std::string>();
            else bad(n, "expected a text");
        }
    }
    void field(const char* n, Vec2& v) override {
        if (auto* j = take(n, Phase::Values)) {
            float f[2];
            if (readVec(*j, f, 2, 2)) v = {f[0], f[1]};
            else bad(n, "expected [x, y]");
        }
    }
    void field(const char* n, Vec3& v) override {
        if (auto* j = take(n, Phase::Values)) {
            float f[3];
            if (readVec(*j, f, 3, 3)) v = {f[0], f[1], f[2]};
            else bad(n, "expected [x, y, z]");
        }
    }
    void field(const char* n, Color& v) override {
        if (auto* j = take(n, Phase::Values)) {
            float f[4] = {1, 1, 1, 1};
            if (readVec(*j, f, 3, 4)) v = {f[0], f[1], f[2], f[3]};
            else bad(n, "expected [r, g, b] or [r, g, b, a]");
        }
    }
    void field(const char* n, ObjectRef& v) override {
        if (auto* j = take(n, Phase::Refs)) v = readRef(n, *j);
    }
    void field(const char* n, TemplateRef& v) override {
        if (auto* j = take(n, Phase::Values)) v = readTemplate(n, *j);
    }
    void field(const char* n, SpriteRef& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_null()) v = {};
            else if (!j->is_string()) bad(n, "expected a sprite name");
            else if (!j->get<std::string>().empty() && !ctx_.scene.engine().templates().hasSprite(j->get<std::string>()))
                bad(n, "no sprite named '" + j->get<std::string>() + "'");
            else v.name = j->get<std::string>();
        }
    }
    void field(const char* n, SoundRef& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_null()) v = {};
            else if (!j->is_string()) bad(n, "expected a sound name");
            else if (!j->get<std::string>().empty() && !ctx_.scene.engine().templates().hasSound(j->get<std::string>()))
                bad(n, "no sound clip named '" + j->get<std::string>() + "'");
            else v.name = j->get<std::string>();
        }
    }
    void field(const char* n, GuiStyle& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_object()) {
                bad(n, "expected a style object");
                return;
            }
            for (auto& [k, val] : j->items()) {
                float f[4] = {1, 1, 1, 1};
                bool ok = true;
                if (k == "background") ok = readVec(val, f, 3, 4), v.background = {f[0], f[1], f[2], f[3]};
                else if (k == "border") ok = readVec(val, f, 3, 4), v.border = {f[0], f[1], f[2], f[3]};
                else if (k == "text") ok = readVec(val, f, 3, 4), v.text = {f[0], f[1], f[2], f[3]};
                else if (k == "borderWidth") ok = readFloat(val, v.borderWidth);
                else if (k == "fontSize") ok = val.is_number_integer(), v.fontSize = ok ? val.get<int>() : v.fontSize;
                else ok = false;
                if (!ok) bad(n, "bad style entry '" + k + "'");
            }
        }
    }
    void field(const char* n, std::vector<ObjectRef>& v) override {
        if (auto* j = take(n, Phase::Refs)) {
            if (!j->is_array()) return bad(n, "expected a list of object names");
            v.clear();
            for (auto& e : *j) v.push_back(readRef(n, e));
        }
    }
    void field(const char* n, std::vector<TemplateRef>& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_array()) return bad(n, "expected a list of template names");
            v.clear();
            for (auto& e : *j) v.push_back(readTemplate(n, e));
        }
    }
    void field(const char* n, std::vector<float>& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_array()) return bad(n, "expected a list of numbers");
            v.clear();
            for (auto& e : *j) {
                float f = 0;
                if (!readFloat(e, f)) return bad(n, "expected a list of numbers");
                v.push_back(f);
            }
        }
    }
    void field(const char* n, std::vector<std::string>& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_array()) return bad(n, "expected a list of texts");
            v.clear();
            for (auto& e : *j) {
                if (!e.is_string()) return bad(n, "expected a list of texts");
                v.push_back(e.get<std::string>());
            }
        }
    }

    // Reports keys that no field declared (phase Values only).
    void checkUnknown(const std::set<std::string>& ignore) {
        if (phase_ != Phase::Values) return;
        const Frame& f = stack_.back();
        if (!f.data->is_object()) return;
        for (auto& [k, val] : f.data->items())
            if (!f.seen.count(k) && !ignore.count(k)) ctx_.error(describe(place_, prefix() + k) + ": unknown field");
    }

protected:
    bool beginRecords(const char* n, size_t& count) override {
        const json* j = current(n);
        seen(n);
        if (!j) return false;
        if (!j->is_array()) {
            if (phase_ == Phase::Values) bad(n, "expected a list of records");
            return false;
        }
        count = j->size();
        listStack_.push_back({j, n});
        return true;
    }
    void enterRecord(size_t i) override {
        const auto& [list, name] = listStack_.back();
        const json& e = (*list)[i];
        stack_.push_back({&e, {}, std::string(name) + "[" + std::to_string(i) + "]."});
        if (!e.is_object() && phase_ == Phase::Values) ctx_.error(describe(place_, prefix()) + ": expected a record");
    }
    void leaveRecord() override {
        checkUnknown({});
        stack_.pop_back();
    }
    void endRecords() override { listStack_.pop_back(); }

private:
    struct Frame {
        const json* data;
        std::set<std::string> seen;
        std::string prefix;
    };

    std::string prefix() const { return stack_.back().prefix; }
    const json* current(const char* n) const {
        const json& d = *stack_.back().data;
        if (!d.is_object()) return nullptr;
        auto it = d.find(n);
        return it == d.end() ? nullptr : &*it;
    }
    void seen(const char* n) { stack_.back().seen.insert(n); }
    const json* take(const char* n, Phase wanted) {
        seen(n);
        if (phase_ != wanted) return nullptr;
        return current(n);
    }
    void bad(const char* n, const std::string& msg) { ctx_.error(describe(place_, prefix() + n) + ": " + msg); }

    ObjectRef readRef(const char* n, const json& j) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return {};
        if (j.is_object() && j.contains("$ref")) {  // a live object (copies of live objects)
            const json& r = j["$ref"];
            ObjectRef ref;
            ref.index = r[0].get<uint32_t>();
            ref.generation = r[1].get<uint32_t>();
            GameObject* src = ref.get();
            auto it = ctx_.cloneMap.find(src);
            return it != ctx_.cloneMap.end() ? ObjectRef(it->second) : ref;
        }
        if (!j.is_string()) {
            bad(n, "expected an object name");
            return {};
        }
        GameObject* o = resolvePath(ctx_, scope_, j.get<std::string>());
        if (!o) bad(n, "no object named '" + j.get<std::string>() + "'");
        return ObjectRef(o);
    }
    TemplateRef readTemplate(const char* n, const json& j) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return {};
        if (!j.is_string()) {
            bad(n, "expected a template name");
            return {};
        }
        TemplateRef t{j.get<std::string>(), ctx_.scene.engine().templates().find(j.get<std::string>())};
        if (!t.tmpl) bad(n, "no template named '" + t.name + "'");
        return t;
    }

    BuildContext& ctx_;
    Place place_;
    Phase phase_;
    GameObject* scope_;
    std::vector<Frame> stack_;
    std::vector<std::pair<const json*, const char*>> listStack_;
};

// Writes fields to JSON; object references become live handles.
class JsonWriter : public Fields {
public:
    json out = json::object();
    void field(const char* n, bool& v) override { cur()[n] = v; }
    void field(const char* n, int& v) override { cur()[n] = v; }
    void field(const char* n, float& v) override { cur()[n] = v; }
    void field(const char* n, std::string& v) override { cur()[n] = v; }
    void field(const char* n, Vec2& v) override { cur()[n] = {v.x, v.y}; }
    void field(const char* n, Vec3& v) override { cur()[n] = {v.x, v.y, v.z}; }
    void field(const char* n, Color& v) override { cur()[n] = {v.r, v.g, v.b, v.a}; }
    void field(const char* n, ObjectRef& v) override { cur()[n] = ref(v); }
    void field(const char* n, TemplateRef& v) override { cur()[n] = v.name; }
    void field(const char* n, SpriteRef& v) override { cur()[n] = v.name; }
    void field(const char* n, SoundRef& v) override { cur()[n] = v.name; }
    void field(const char* n, GuiStyle& v) override {
        cur()[n] = {{"background", {v.background.r, v.background.g, v.background.b, v.background.a}},
                    {"border", {v.border.r, v.border.g, v.border.b, v.border.a}},
                    {"text", {v.text.r, v.text.g, v.text.b, v.text.a}},
                    {"borderWidth", v.borderWidth},
                    {"fontSize", v.fontSize}};
    }
    void field(const char* n, std::vector<ObjectRef>& v) override {
        json a = json::array();
        for (auto& r : v) a.push_back(ref(r));
        cur()[n] = a;
    }
    void field(const char* n, std::vector<TemplateRef>& v) override {
        json a = json::array();
        for (auto& t : v) a.push_back(t.name);
        cur()[n] = a;
    }
    void field(const char* n, std::vector<float>& v) override { cur()[n] = v; }
    void field(const char* n, std::vector<std::string>& v) override { cur()[n] = v; }

protected:
    bool beginRecords(const char* n, size_t&) override {
        cur()[n] = json::array();
        stack_.push_back(&cur()[n]);
        return true;
    }
    void enterRecord(size_t) override {
        stack_.back()->push_back(json::object());
        stack_.push_back(&stack_.back()->back());
    }
    void leaveRecord() override { stack_.pop_back(); }
    void endRecords() override { stack_.pop_back(); }

private:
    json& cur() { return stack_.empty() ? out : *stack_.back(); }
    static json ref(const ObjectRef& r) {
        if (!r.live()) return nullptr;
        return {{"$ref", {r.index, r.generation}}};
    }
    std::vector<json*> stack_;
};

const std::set<std::string> kComponentKeys = {"type", "enabled"};
const std::set<std::string> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                           "components", "children", "template", "override", "only"};

// "only": "touch" or "desktop" keeps an object out of runs without (or with)
// touch controls, so one scene serves both.
bool leftOut(BuildContext& ctx, const json& node) {
    if (!node.is_object() || !node.contains("only")) return false;
    const json& o = node["only"];
    bool touch = ctx.scene.engine().config().touch;
    if (o == "touch") return !touch;
    if (o == "desktop") return touch;
    ctx.error(describe({ctx.file, node.value("name", std::string("?")), ""}, "only") +
              ": expected \"touch\" or \"desktop\"");
    return false;
}

void applyComponent(BuildContext& ctx, GameObject* obj, const json& c, GameObject* scopeRoot) {
    Place place{ctx.file, obj->name(), ""};
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        ctx.error(describe(place, "") + ": a component needs a \"type\"");
        return;
    }
    std::string type = c["type"].get<std::string>();
    place.component = type;
    Behaviour* b = obj->get(type);
    if (!b) {
        auto made = ctx.scene.engine().registry().make(type);
        if (!made) {
            ctx.error(describe(place, "") + ": unknown behaviour '" + type + "'");
            return;
        }
        b = obj->attach(std::move(made));
    }
    if (c.contains("enabled")) {
        if (c["enabled"].is_boolean()) b->setEnabled(c["enabled"].get<bool>());
        else ctx.error(describe(place, "enabled") + ": expected true or false");
    }
    JsonReader reader(ctx, c, place, JsonReader::Phase::Values, scopeRoot);
    b->fields(reader);
    reader.checkUnknown(kComponentKeys);
    ctx.pending.push_back({b, &c, place, scopeRoot});
}

GameObject* buildNode(BuildContext& ctx, const json& node, GameObject* parent, GameObject* scope,
                      bool templateRoot = false);

void applyPose(BuildContext& ctx, GameObject* obj, const json& node) {
    Place place{ctx.file, obj->name(), ""};
    float f[3];
    if (node.contains("position")) {
        if (readVec(node["position"], f, 3, 3)) obj->setLocalPosition({f[0], f[1], f[2]});
        else ctx.error(describe(place, "position") + ": expected [x, y, z]");
    }
    if (node.contains("rotation")) {
        if (readVec(node["rotation"], f, 3, 3)) obj->setLocalRotation(Quat::euler(f[0], f[1], f[2]));
        else ctx.error(describe(place, "rotation") + ": expected Euler angles [x, y, z] in degrees");
    }
    if (node.contains("scale")) {
        if (readVec(node["scale"], f, 3, 3)) obj->setLocalScale({f[0], f[1], f[2]});
        else ctx.error(describe(place, "scale") + ": expected [x, y, z]");
    }
}

// The node's own settings, on an object already made (plain or from a template).
void applyNode(BuildContext& ctx, GameObject* obj, const json& node, GameObject* scopeRoot) {
    Place place{ctx.file, obj->name(), ""};
    if (node.contains("tag")) {
        if (node["tag"].is_string()) obj->setTag(node["tag"].get<std::string>());
        else ctx.error(describe(place, "tag") + ": expected a text");
    }
    if (node.contains("active")) {
        if (node["active"].is_boolean()) obj->setActive(node["active"].get<bool>());
        else ctx.error(describe(place, "active") + ": expected true or false");
    }
    applyPose(ctx, obj, node);
    for (auto& [k, v] : node.items())
        if (!kObjectKeys.count(k)) ctx.error(describe(place, k) + ": unknown field");
    if (node.contains("components")) {
        if (!node["components"].is_array()) ctx.error(describe(place, "components") + ": expected a list");
        else
            for (auto& c : node["components"]) applyComponent(ctx, obj, c, scopeRoot);
    }
    if (node.contains("override")) {
        // {"Castle": {"lives": 500}}: fields of behaviours the template made.
        const json& o = node["override"];
        if (!o.is_object()) ctx.error(describe(place, "override") + ": expected {behaviour: {field: value}}");
        else
            for (auto& [type, fields] : o.items()) {
                json c = fields;
                if (!c.is_object()) {
                    ctx.error(describe(place, "override." + type) + ": expected an object of fields");
                    continue;
                }
                c["type"] = type;
                ctx.overrides.push_back(std::make_unique<json>(std::move(c)));
                applyComponent(ctx, obj, *ctx.overrides.back(), scopeRoot);
            }
    }
    if (node.contains("children")) {
        if (!node["children"].is_array()) ctx.error(describe(place, "children") + ": expected a list");
        else
            for (auto& c : node["children"]) buildNode(ctx, c, obj, scopeRoot);
    }
}

// Object references resolve first inside `scope` (the copy of a template),
// then among the objects of the same file, then in the whole scene.
GameObject* buildNode(BuildContext& ctx, const json& node, GameObject* parent, GameObject* scope, bool templateRoot) {
    if (!node.is_object()) {
        ctx.error(ctx.file + ": an object must be a JSON object");
        return nullptr;
    }
    if (ctx.depth >= 64) {
        ctx.error(ctx.file + ": objects nested too deep (a template that contains itself?)");
        return nullptr;
    }
    if (leftOut(ctx, node)) return nullptr;
    ++ctx.depth;
    GameObject* obj = nullptr;
    std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
    if (node.contains("template")) {
        const json& tn = node["template"];
        const Template* t = tn.is_string() ? ctx.scene.engine().templates().find(tn.get<std::string>()) : nullptr;
        if (t) {
            std::string outerFile = ctx.file;
            ctx.file = t->file();
            obj = buildNode(ctx, t->data().tree, parent, nullptr, true);
            ctx.file = outerFile;
            if (obj) {
                obj->setSourceTemplate(t);
                if (!name.empty()) obj->setName(name);
            }
        } else {
            ctx.error(describe({ctx.file, name.empty() ? "?" : name, ""}, "template") + ": no template named " +
                      (tn.is_string() ? "'" + tn.get<std::string>() + "'" : "(not a text)"));
        }
    } else {
        obj = ctx.scene.create(name.empty() ? "GameObject" : name, nullptr);
        if (parent) obj->setParent(parent, false);
        ctx.built.push_back(obj);
    }
    if (obj) {
        if (templateRoot) scope = obj;
        applyNode(ctx, obj, node, scope);
    }
    --ctx.depth;
    return obj;
}

void resolvePending(BuildContext& ctx) {
    for (auto& p : ctx.pending) {
        JsonReader reader(ctx, *p.data, p.place, JsonReader::Phase::Refs, p.scopeRoot);
        p.behaviour->fields(reader);
    }
    ctx.pending.clear();
}

}  // namespace

LoadResult loadSceneText(Scene& scene, const std::string& text, const std::string& file) {
    LoadResult result;
    json doc = json::parse(text, nullptr, false);
    BuildContext ctx{scene, file};
    if (doc.is_discarded()) {
        // Find where the parse fails, for the message.
        try {
            json again = json::parse(text);
            (void)again;
        } catch (const json::parse_error& e) {
            ctx.error(file + ": not valid JSON: " + e.what());
        }
        result.errors = ctx.errors;
        return result;
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        ctx.error(file + ": a scene needs an \"objects\" list");
        result.errors = ctx.errors;
        return result;
    }
    // Scene-local templates first, so objects can use them.
    std::map<std::string, std::unique_ptr<Template>> local;
    if (doc.contains("templates")) {
        if (!doc["templates"].is_object()) ctx.error(file + ": \"templates\" must map names to objects");
        else
            for (auto& [name, tree] : doc["templates"].items()) {
                auto t = std::make_unique<Template>(name, file);
                t->data().tree = tree;
                local[name] = std::move(t);
            }
    }
    scene.engine().templates().setSceneTemplates(std::move(local));
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "templates" && k != "name" && k != "settings")
            ctx.error(file + ": unknown scene entry '" + k + "'");
    std::vector<GameObject*> roots;
    for (auto& node : doc["objects"])
        if (GameObject* o = buildNode(ctx, node, nullptr, nullptr)) roots.push_back(o);
    resolvePending(ctx);
    for (GameObject* r : roots) scene.awakeTree(r);
    scene.nav().bake(scene);
    result.ok = true;
    result.errors = ctx.errors;
    return result;
}

LoadResult loadSceneFile(Scene& scene, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LoadResult r;
        r.errors.push_back(path + ": cannot be read");
        log::error("{}: cannot be read", path);
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return loadSceneText(scene, ss.str(), path);
}

GameObject* instantiateTemplate(Scene& scene, const Template& t, GameObject* parent) {
    BuildContext ctx{scene, t.file()};
    GameObject* root = buildNode(ctx, t.data().tree, parent, nullptr, true);
    if (root) root->setSourceTemplate(&t);
    resolvePending(ctx);
    return root;
}

GameObject* cloneObject(Scene& scene, const GameObject& source) {
    BuildContext ctx{scene, "(copy of " + source.name() + ")"};
    std::vector<std::pair<Behaviour*, std::unique_ptr<json>>> copies;
    std::vector<std::unique_ptr<json>> keep;
    auto copyTree = [&](auto&& self, const GameObject& src, GameObject* parent) -> GameObject* {
        GameObject* o = scene.create(src.name(), nullptr);
        if (parent) o->setParent(parent, false);
        ctx.cloneMap[&src] = o;
        o->setTag(src.tag());
        o->setActive(src.activeSelf());
        o->setLocalPosition(src.localPosition());
        o->setLocalRotation(src.localRotation());
        o->setLocalScale(src.localScale());
        for (auto& b : src.behaviours()) {
            auto made = scene.engine().registry().make(b->typeName());
            if (!made) continue;
            JsonWriter w;
            b->fields(w);
            Behaviour* nb = o->attach(std::move(made));
            nb->setEnabled(b->enabled());
            copies.emplace_back(nb, std::make_unique<json>(std::move(w.out)));
        }
        for (GameObject* c : src.children()) self(self, *c, o);
        return o;
    };
    GameObject* root = copyTree(copyTree, source, nullptr);
    for (auto& [b, data] : copies) {
        Place place{ctx.file, b->gameObject().name(), b->typeName()};
        JsonReader values(ctx, *data, place, JsonReader::Phase::Values, root);
        b->fields(values);
        JsonReader refs(ctx, *data, place, JsonReader::Phase::Refs, root);
        b->fields(refs);
    }
    return root;
}

std::string fieldsToJson(Behaviour& b) {
    JsonWriter w;
    b.fields(w);
    return w.out.dump();
}

}  // namespace bf
