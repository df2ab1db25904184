/*
 * Builds live objects from scene and template JSON, copies templates and live objects, and writes
 * a behaviour's fields back out as JSON. Scene loads and template copies work in two passes over
 * one BuildContext: buildNode makes the objects and reads their plain values, then resolvePending
 * fills in object references, which may name objects made later. Behaviours show their data
 * through Fields, so the same fields() call reads JSON, writes JSON or plays back a tape. The
 * first copy of a template records a CopyPlan that later copies replay while the template library
 * and the touch setting stay as they were. Problems in the data are gathered as messages, and
 * building goes on with what can still be used.
 */
#include "platform/engine/loader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <cstring>
#include <variant>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/json_limits.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/template_data.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_world.h"

namespace bf {

using nlohmann::json;

namespace {

// Limits a modder should never meet; past them a file is damaged, not bold.
// Positions stay within the world limit, so that sums and distances of
// positions never overflow a float; other numbers within kMaxNumber.
constexpr double kMaxNumber = 1e6;
// Applies per axis and to either sign, so a mirrored scale such as -1 is accepted.
constexpr double kMaxScale = 1000;
// Bounds the recursion of buildNode. A node that names a template takes two levels, one for itself
// and one for the template's root.
constexpr int kMaxObjectDepth = 64;
// Caps one scene load, and also the scene's total when a template is copied into it.
constexpr size_t kMaxSceneObjects = 250000;
// Caps a single template copy; copyTemplate lowers it further when the scene has less room left.
constexpr size_t kMaxSpawnObjects = 25000;

// Both ends belong to the range.
struct Limits {
    double lo, hi;
};
// Colour channels run from 0 to 1, so a value such as 255 is reported as out of range.
constexpr Limits kColorLimits{0, 1};

// What a field may hold, by the kind its name says it is.
Limits limitsOf(std::string_view field) {
    // The lookup goes by field name alone, whichever behaviour declares it, so a new field that
    // reuses a listed name takes on its limits. The sets are static and hold views of literals, so
    // they are built once and their text stays valid.
    static const std::set<std::string_view> positions{"center", "offset", "position"};
    // Sizes may be zero but not negative, and stop at the world limit like positions.
    static const std::set<std::string_view> sizes{"size", "radius", "height", "length", "orthographicSize",
                                                  "nearClip", "farClip", "range", "BombRange", "borderWidth",
                                                  "minAttackDistance", "castleStoppingDistance", "stoppingDistance"};
    static const std::set<std::string_view> strengths{"lives", "damage", "mass"};
    static const std::set<std::string_view> times{"lifetime", "spawnWait", "startWait", "waveWait",
                                                  "newSkeletonsWaitTime", "loadDelay"};
    // Counts end at 10000, far below the general limit, and this holds for the float field of such
    // a name as well as for the int one.
    static const std::set<std::string_view> counts{"skeletonAmount", "eneCount", "rate"};
    if (positions.count(field)) return {-kWorldLimit, kWorldLimit};
    if (sizes.count(field)) return {0, kWorldLimit};
    if (strengths.count(field) || times.count(field)) return {0, kMaxNumber};
    if (counts.count(field)) return {0, 10000};
    if (field == "cells") return {1, 1024};
    if (field == "fontSize") return {1, 512};
    // A name in none of the lists may be negative. A new field that must not be needs an entry
    // above or a test in its behaviour's checkData.
    return {-kMaxNumber, kMaxNumber};
}

// Twelve digits keep the limits readable: 1e6 prints as 1000000, where the stream's default of six
// digits would give 1e+06.
std::string numberText(double v) {
    std::ostringstream out;
    out.precision(12);
    out << v;
    return out.str();
}

std::string rangeText(Limits l) { return "a number from " + numberText(l.lo) + " to " + numberText(l.hi); }

// NaN and infinities are refused, and a value equal to either bound is accepted.
bool within(double v, Limits l) { return std::isfinite(v) && v >= l.lo && v <= l.hi; }

// Says where in the data a problem sits. The component stays empty for problems of the object
// itself.
struct Place {
    std::string file;
    std::string object;
    std::string component;
};

// Leaves out the parts that are empty. File "a.json", object "Gate", component "Castle" and field
// "lives" give: a.json: object 'Gate', Castle, field 'lives'.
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
    // Not owned. It points into the scene document, a template's tree or an override held by the
    // context or plan, and that must stay alive until resolvePending has run.
    const json* data;
    Place place;
    // The root of the template copy whose names are searched first; null for objects that stand
    // directly in the scene file.
    GameObject* scopeRoot;
    bool refs = true;  // false: its data names no object, so there is nothing to resolve
};

// The field values one component's data gave, in the order its fields()
// visits them: replayed into later copies of a template instead of reading
// the JSON again.
struct FieldTape {
    // A list of two records is laid down as Begin, Enter 0, its values, Leave, Enter 1, its
    // values, Leave, End. Values lie between in the order they were asked for.
    enum class Kind : uint8_t { Value, Begin, Enter, Leave, End };
    using Value = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Color, TemplateRef, SpriteRef,
                               SoundRef, GuiStyle, std::vector<TemplateRef>, std::vector<float>, std::vector<std::string>>;
    struct Entry {
        Kind kind;
        // A bare pointer to the name fields() passed in, kept as long as the plan lives. Field
        // names therefore have to outlast the call, as string literals do.
        const char* name;
        bool took;     // Begin: the list was there
        // Enter entries keep the record's index here.
        size_t count;  // Begin: its length
        Value value;
    };
    std::vector<Entry> entries;
};

// Plays a tape back into a behaviour. If fields() asks for something else
// than it did when the tape was made, ok() is false and the caller reads
// the JSON instead.
class TapeReader : public Fields {
public:
    // Keeps a reference, so the tape must outlive the reader.
    explicit TapeReader(const FieldTape& tape) : tape_(tape) {}
    // Entries left over mean that fields() no longer asked for something that was recorded. play()
    // lets a mismatch pass quietly, and this test is where it shows.
    bool ok() const { return !broken_ && pos_ == tape_.entries.size(); }

    void field(const char* n, bool& v) override { play(n, v); }
    void field(const char* n, int& v) override { play(n, v); }
    void field(const char* n, float& v) override { play(n, v); }
    void field(const char* n, std::string& v) override { play(n, v); }
    void field(const char* n, Vec2& v) override { play(n, v); }
    void field(const char* n, Vec3& v) override { play(n, v); }
    void field(const char* n, Color& v) override { play(n, v); }
    // References are not on the tape. They are resolved for each copy in phase Refs, because they
    // may point at other objects each time.
    void field(const char*, ObjectRef&) override {}
    void field(const char* n, TemplateRef& v) override { play(n, v); }
    void field(const char* n, SpriteRef& v) override { play(n, v); }
    void field(const char* n, SoundRef& v) override { play(n, v); }
    void field(const char* n, GuiStyle& v) override { play(n, v); }
    void field(const char*, std::vector<ObjectRef>&) override {}
    void field(const char* n, std::vector<TemplateRef>& v) override { play(n, v); }
    void field(const char* n, std::vector<float>& v) override { play(n, v); }
    void field(const char* n, std::vector<std::string>& v) override { play(n, v); }

protected:
    // A Begin is recorded even for a list the data did not have, so anything else at this position
    // means that fields() took another path, and the tape is given up at once. For an absent list
    // count stays as the caller set it.
    bool beginRecords(const char* n, size_t& count) override {
        const FieldTape::Entry* e = next(FieldTape::Kind::Begin);
        if (!e || !sameName(e->name, n)) {
            broken_ = true;
            return false;
        }
        if (e->took) count = e->count;
        return e->took;
    }
    // The index must match too, so that records are not played into the wrong elements.
    void enterRecord(size_t i) override {
        const FieldTape::Entry* e = next(FieldTape::Kind::Enter);
        if (!e || e->count != i) broken_ = true;
    }
    void leaveRecord() override {
        if (!next(FieldTape::Kind::Leave)) broken_ = true;
    }
    void endRecords() override {
        if (!next(FieldTape::Kind::End)) broken_ = true;
    }

private:
    static bool sameName(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }
    // Moves on only when the kind fits. Otherwise it returns null and leaves the position where it
    // is.
    const FieldTape::Entry* next(FieldTape::Kind kind) {
        if (broken_ || pos_ >= tape_.entries.size() || tape_.entries[pos_].kind != kind) return nullptr;
        return &tape_.entries[pos_++];
    }
    // Fields the data did not set are not on the tape: they keep their value.
    template <class T>
    void play(const char* n, T& v) {
        if (broken_ || pos_ >= tape_.entries.size()) return;
        const FieldTape::Entry& e = tape_.entries[pos_];
        // A mismatch is taken as a field the data did not set, and the entry waits for a later
        // call. With "lives" and "damage" on the tape, a fields() asking for lives, mass and
        // damage plays the first, leaves mass alone and plays the last.
        if (e.kind != FieldTape::Kind::Value || !sameName(e.name, n) || !std::holds_alternative<T>(e.value)) return;
        v = std::get<T>(e.value);
        ++pos_;
    }

    const FieldTape& tape_;
    size_t pos_ = 0;
    bool broken_ = false;
};

}  // namespace

// A template's copy, prepared once from a first copy made the long way:
// every step buildNode took on which object (by its place in creation
// order), with each component's values on a tape. A later copy makes the
// same objects with the same calls in the same order, without the JSON.
// Only copies without a single problem are prepared; object references are
// still resolved per copy, since they may name objects of the scene.
struct CopyPlan {
    struct Component {
        std::string type;
        // Set only when the data gave a proper true or false. Otherwise a replay leaves the
        // behaviour's own state alone.
        int hasEnabled = 0;
        bool enabled = true;
        FieldTape tape;
        // Points into the template's tree or into overrides below, so it is valid only as long as
        // those are.
        const json* data = nullptr;  // for references, and if the tape does not fit
        Place place;
        // The scope root's place in creation order, or -1 for none. An index is kept since the
        // objects themselves differ from copy to copy.
        int scope = -1;
        // Becomes false once the first copy has found no reference in the data, which spares later
        // copies the phase Refs reading.
        bool refs = true;
    };
    // One call to make on one object. The kind decides which of the members below are in use.
    struct Step {
        enum class Kind : uint8_t { Create, Source, Tag, Active, Position, Rotation, Scale, Component };
        Kind kind = Kind::Create;
        // Place in creation order, which replayPlan turns into the object of its own copy.
        int object = -1;
        int other = -1;  // Create: the parent (-1: the copy's parent); Component: which
        // Create: the object's name. Source: the name the node gave its copy, empty if none. Tag:
        // the tag.
        std::string text;
        bool flag = false;
        Vec3 v;
        Quat q;
        const Template* source = nullptr;
    };
    std::vector<Step> steps;
    std::vector<Component> components;
    // Each one sits in its own allocation, so the components' data pointers stay valid when this
    // list grows or is moved here from the context.
    std::vector<std::unique_ptr<json>> overrides;  // the data of "override" entries
    int root = -1;
    // Objects in a whole copy. copyTemplate compares it with the room left before it replays.
    size_t made = 0;
    // False marks a template whose first copy had a problem. The plan is kept all the same, so
    // that later copies do not record again in vain.
    bool usable = false;
    // The library's generation when the plan was made; another one now means the templates may
    // have changed, and the plan is made anew.
    uint64_t generation = 0;
    // The touch setting the plan was made under. It decides which nodes "only" leaves out, and so
    // which objects there are to make.
    bool touch = false;
};

namespace {

// What a first copy records into its plan.
struct PlanRecorder {
    CopyPlan& plan;
    std::vector<GameObject*> objects;  // creation order
    // Gives -1 for null and for objects this copy did not make, such as the parent it is placed
    // under. The search is linear, but runs only while a plan is recorded.
    int slotOf(const GameObject* o) const {
        auto it = std::find(objects.begin(), objects.end(), o);
        return it == objects.end() ? -1 : static_cast<int>(it - objects.begin());
    }
    // The reference holds only until the next step is added, since the list may move. Callers fill
    // it in at once.
    CopyPlan::Step& step(CopyPlan::Step::Kind kind, const GameObject* o) {
        CopyPlan::Step& s = plan.steps.emplace_back();
        s.kind = kind;
        s.object = slotOf(o);
        return s;
    }
};

// The state of one load or one copy, shared by the functions that build it. It must not be reused
// for a second copy, because counts, errors and built objects carry over.
struct BuildContext {
    BuildContext(Scene& s, std::string f) : scene(s), file(std::move(f)) {}
    Scene& scene;
    std::string file;
    std::vector<std::string> errors;
    std::vector<PendingRefs> pending;
    // Searched by name before the rest of the scene when a reference is resolved.
    std::vector<GameObject*> built;  // creation order
    // From source object to its copy. cloneObject fills it, so that references within the cloned
    // tree turn to the copies.
    std::map<const GameObject*, GameObject*> cloneMap;
    std::vector<std::unique_ptr<json>> overrides;  // pending entries point into these
    int depth = 0;
    // Used to find a template that contains itself, directly or through others.
    std::vector<const Template*> copying;  // templates being copied, outermost first
    size_t made = 0;                        // objects made so far
    size_t maxObjects = kMaxSceneObjects;
    std::string making;                     // "the scene" or "template 'X'", for the cap's message
    bool capReported = false;
    // Checking the library, with no scene around: names that are not in the
    // template itself may be scene objects, and are not reported.
    bool checking = false;
    // Template copies: each problem is logged once, not once per copy.
    bool once = false;
    PlanRecorder* recording = nullptr;  // preparing a template's copy

    // The message goes on the list even when the log has shown it before. copyTemplate relies on
    // this, as an empty list is what makes a plan usable.
    void error(const std::string& msg) {
        errors.push_back(msg);
        if (!once || log::firstTime("load:" + msg)) log::error("{}", msg);
    }
};

// The root itself is tried before its descendants.
GameObject* findInTree(GameObject* root, std::string_view name) {
    if (root->name() == name) return root;
    return root->findInChildren(name);
}

// With `whole` set the path is a single name, slashes included. Otherwise the part before the
// first slash is looked up and the rest is followed child by child.
GameObject* resolveName(BuildContext& ctx, GameObject* scope, const std::string& path, bool whole);

// "a/b" is the child b of a, unless an object is named "a/b" itself
// (HUD buttons such as "Show/hide units").
GameObject* resolvePath(BuildContext& ctx, GameObject* scope, const std::string& path) {
    // The whole name goes first: "Show/hide units" finds the button of that name, and is split
    // into "Show" and "hide units" only if there is none.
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
    // Outside the template the first of a name is taken: two of one name
    // are worth one warning, since only the first can ever be meant.
    auto firstOf = [&](const std::vector<GameObject*>& among) -> GameObject* {
        GameObject* found = nullptr;
        for (GameObject* b : among) {
            if (b->name() != first) continue;
            if (!found) {
                found = b;
                continue;
            }
            if (log::firstTime("load-twice:" + ctx.file + ":" + first))
                log::warning("{}: more than one object is named '{}'; references to it take the first", ctx.file, first);
            // The third and later ones change neither the result nor the warning.
            break;
        }
        return found;
    };
    // The wider search starts only when the narrower one found nothing, so a name inside the
    // template hides the same name outside it.
    if (!o) o = firstOf(ctx.built);
    if (!o) o = firstOf(ctx.scene.allObjects());
    // For "Gate/Door/Handle" the first name is Gate; one pass steps to Door and keeps "Handle",
    // the next steps to Handle and ends. A missing child makes the result null, and no other
    // object named Gate is tried.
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

// A number within the limits, as a float (the double is checked first:
// converting one too large for a float is undefined).
bool readFloat(const json& v, float& out, Limits l = {-kMaxNumber, kMaxNumber}) {
    // On failure out keeps its value, which is how a bad entry leaves a field at its default.
    if (!v.is_number() || !within(v.get<double>(), l)) return false;
    out = static_cast<float>(v.get<double>());
    return true;
}

// `out` needs room for maxN floats. Entries before a bad one are already written, so callers read
// into a local array and copy it on success. Entries the data leaves out keep what the caller put
// there.
bool readVec(const json& v, float* out, size_t minN, size_t maxN, Limits l = {-kMaxNumber, kMaxNumber}) {
    if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (!readFloat(v[i], out[i], l)) return false;
    return true;
}

// Says what is wrong with a number or a list of numbers that did not read.
std::string numbersProblem(const json& v, const std::string& expected, Limits l) {
    // True only for numbers outside the range. Other kinds of value fall through to the "expected"
    // message below.
    auto bad = [&](const json& e) { return e.is_number() && !within(e.get<double>(), l); };
    // The range is the more useful complaint, so it comes first. For a colour, [0, 2, 0] gives "2
    // is out of range (a number from 0 to 1)", while [0, "x", 0] gives what was expected.
    if (bad(v)) return numberText(v.get<double>()) + " is out of range (" + rangeText(l) + ")";
    if (v.is_array())
        for (const json& e : v)
            if (bad(e)) return numberText(e.get<double>()) + " is out of range (" + rangeText(l) + ")";
    return "expected " + expected;
}

// Reads fields from JSON. Phase Values fills everything but object
// references; phase Refs fills only those.
class JsonReader : public Fields {
public:
    // Values has to run for all objects before Refs runs for the first, since a reference may name
    // an object further down the file.
    enum class Phase { Values, Refs };
    JsonReader(BuildContext& ctx, const json& data, Place place, Phase phase, GameObject* scope)
        : ctx_(ctx), place_(std::move(place)), phase_(phase), scope_(scope) {
        // The bottom frame is the component's own object and has no prefix. Records of lists go on
        // top of it.
        stack_.push_back({&data, {}, {}});
    }

    void field(const char* n, bool& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_boolean()) v = j->get<bool>();
            else bad(n, "expected true or false");
            // Noted even after a bad value, when v still holds what it had. The error keeps such a
            // plan from being used.
            note(n, v);
        }
    }
    void field(const char* n, int& v) override {
        if (auto* j = take(n, Phase::Values)) {
            // NAN stands in for anything but a number; the next test reports that case before d
            // matters.
            const double d = j->is_number() ? j->get<double>() : NAN;
            const Limits l = limitsOf(n);
            // Cut down to what an int can hold, so that the cast below is defined whatever limits
            // the name has.
            const Limits whole{std::max(l.lo, double(INT_MIN)), std::min(l.hi, double(INT_MAX))};
            // 3.0 counts as whole and is read as 3, while 3.5 is refused.
            if (!j->is_number() || (std::isfinite(d) && d != std::floor(d))) bad(n, "expected a whole number");
            else if (!within(d, whole)) bad(n, numberText(d) + " is out of range (a whole number from " +
                                                   numberText(whole.lo) + " to " + numberText(whole.hi) + ")");
            else v = static_cast<int>(d);
            note(n, v);
        }
    }
    void field(const char* n, float& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!readFloat(*j, v, limitsOf(n))) bad(n, numbersProblem(*j, "a number", limitsOf(n)));
            note(n, v);
        }
    }
    void field(const char* n, std::string& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_string()) v = j->get<std::string>();
            else bad(n, "expected a text");
            note(n, v);
        }
    }
    void field(const char* n, Vec2& v) override {
        if (auto* j = take(n, Phase::Values)) {
            float f[2];
            if (readVec(*j, f, 2, 2, limitsOf(n))) v = {f[0], f[1]};
            else bad(n, numbersProblem(*j, "[x, y]", limitsOf(n)));
            note(n, v);
        }
    }
    void field(const char* n, Vec3& v) override {
        if (auto* j = take(n, Phase::Values)) {
            float f[3];
            if (readVec(*j, f, 3, 3, limitsOf(n))) v = {f[0], f[1], f[2]};
            else bad(n, numbersProblem(*j, "[x, y, z]", limitsOf(n)));
            note(n, v);
        }
    }
    void field(const char* n, Color& v) override {
        if (auto* j = take(n, Phase::Values)) {
            // Alpha starts at 1, so [1, 0, 0] reads as 1, 0, 0, 1 and is opaque.
            float f[4] = {1, 1, 1, 1};
            if (readVec(*j, f, 3, 4, kColorLimits)) v = {f[0], f[1], f[2], f[3]};
            else bad(n, numbersProblem(*j, "[r, g, b] or [r, g, b, a]", kColorLimits));
            note(n, v);
        }
    }
    void field(const char* n, ObjectRef& v) override {
        // In phase Values nothing is read here, but take() still marks the name as known, so
        // checkUnknown does not report it.
        if (auto* j = take(n, Phase::Refs)) v = readRef(n, *j);
    }
    void field(const char* n, TemplateRef& v) override {
        if (auto* j = take(n, Phase::Values)) {
            v = readTemplate(n, *j);
            note(n, v);
        }
    }
    void field(const char* n, SpriteRef& v) override {
        if (auto* j = take(n, Phase::Values)) {
            // Null clears the reference, and an empty text sets an empty name without a complaint.
            // A name that is not empty must be one the library has; if it is not, v stays as it
            // was.
            if (j->is_null()) v = {};
            else if (!j->is_string()) bad(n, "expected a sprite name");
            else if (!j->get<std::string>().empty() && !ctx_.scene.engine().templates().hasSprite(j->get<std::string>()))
                bad(n, "no sprite named '" + j->get<std::string>() + "'");
            else v.name = j->get<std::string>();
            note(n, v);
        }
    }
    void field(const char* n, SoundRef& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (j->is_null()) v = {};
            else if (!j->is_string()) bad(n, "expected a sound name");
            else if (!j->get<std::string>().empty() && !ctx_.scene.engine().templates().hasSound(j->get<std::string>()))
                bad(n, "no sound clip named '" + j->get<std::string>() + "'");
            else v.name = j->get<std::string>();
            note(n, v);
        }
    }
    void field(const char* n, GuiStyle& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_object()) {
                bad(n, "expected a style object");
                return;
            }
            // Entries are applied one by one: those not listed keep their values, and a bad one is
            // reported without stopping the rest.
            for (auto& [k, val] : j->items()) {
                float f[4] = {1, 1, 1, 1};
                bool ok = true;
                Color* colour = k == "background" ? &v.background : k == "border" ? &v.border : k == "text" ? &v.text : nullptr;
                if (colour) {
                    ok = readVec(val, f, 3, 4, kColorLimits);
                    if (ok) *colour = {f[0], f[1], f[2], f[3]};
                } else if (k == "borderWidth") {
                    ok = readFloat(val, v.borderWidth, limitsOf(k));
                } else if (k == "fontSize") {
                    // Stricter than the int fields: 12.0 is refused here, since JSON reads it as a
                    // floating-point number.
                    ok = val.is_number_integer() && within(val.get<double>(), limitsOf(k));
                    if (ok) v.fontSize = static_cast<int>(val.get<double>());
                } else {
                    ok = false;
                }
                if (!ok) bad(n, "bad style entry '" + k + "'");
            }
            note(n, v);
        }
    }
    void field(const char* n, std::vector<ObjectRef>& v) override {
        if (auto* j = take(n, Phase::Refs)) {
            if (!j->is_array()) return bad(n, "expected a list of object names");
            // The data's list replaces what the behaviour had; it is not added to it.
            v.clear();
            // An entry that does not resolve goes in as an empty reference, so the ones after it
            // keep their places.
            for (auto& e : *j) v.push_back(readRef(n, e));
        }
    }
    void field(const char* n, std::vector<TemplateRef>& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_array()) return bad(n, "expected a list of template names");
            v.clear();
            for (auto& e : *j) v.push_back(readTemplate(n, e));
            note(n, v);
        }
    }
    void field(const char* n, std::vector<float>& v) override {
        if (auto* j = take(n, Phase::Values)) {
            if (!j->is_array()) return bad(n, "expected a list of numbers");
            // Read aside first, so that one bad entry leaves the behaviour's own list whole.
            std::vector<float> read;
            for (auto& e : *j) {
                float f = 0;
                if (!readFloat(e, f, limitsOf(n))) return bad(n, numbersProblem(*j, "a list of numbers", limitsOf(n)));
                read.push_back(f);
            }
            v = std::move(read);
            note(n, v);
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
            note(n, v);
        }
    }

    // Reports keys that no field declared (phase Values only).
    void checkUnknown(const std::set<std::string>& ignore) {
        if (phase_ != Phase::Values) return;
        // Looks at the innermost frame: a record when called from leaveRecord, the component
        // itself when called after fields(). It has to come after the fields were asked for, as
        // that is what fills `seen`.
        const Frame& f = stack_.back();
        if (!f.data->is_object()) return;
        for (auto& [k, val] : f.data->items())
            if (!f.seen.count(k) && !ignore.count(k)) ctx_.error(describe(place_, prefix() + k) + ": unknown field");
    }

protected:
    bool beginRecords(const char* n, size_t& count) override {
        const bool took = beginList(n, count);
        // Written for an absent list too, with took false, so that a replay gives fields() the
        // same answer.
        if (tape_) tape_->entries.push_back({FieldTape::Kind::Begin, n, took, count, {}});
        return took;
    }
    bool beginList(const char* n, size_t& count) {
        const json* j = current(n);
        seen(n);
        if (!j) return false;
        if (!j->is_array()) {
            // Both phases walk the same lists, so the mistake is reported in one of them only.
            if (phase_ == Phase::Values) bad(n, "expected a list of records");
            return false;
        }
        count = j->size();
        // Pushed only when true is returned, so endRecords may be called only after a successful
        // begin.
        listStack_.push_back({j, n});
        return true;
    }
    void enterRecord(size_t i) override {
        const auto& [list, name] = listStack_.back();
        // There is no bounds check: i must be below the count beginList gave.
        const json& e = (*list)[i];
        // The prefix makes messages name the record, such as field 'waves[2].rate'.
        stack_.push_back({&e, {}, std::string(name) + "[" + std::to_string(i) + "]."});
        // The frame stays even when the entry is no object, so that leaveRecord has one to pop.
        // current() finds nothing in it, and the fields keep their values.
        if (!e.is_object() && phase_ == Phase::Values) ctx_.error(describe(place_, prefix()) + ": expected a record");
        if (tape_) tape_->entries.push_back({FieldTape::Kind::Enter, nullptr, true, i, {}});
    }
    void leaveRecord() override {
        // Must come before the pop, since it examines the record's own frame.
        checkUnknown({});
        stack_.pop_back();
        if (tape_) tape_->entries.push_back({FieldTape::Kind::Leave, nullptr, true, 0, {}});
    }
    void endRecords() override {
        listStack_.pop_back();
        if (tape_) tape_->entries.push_back({FieldTape::Kind::End, nullptr, true, 0, {}});
    }

public:
    // Values read are also written to the tape (preparing a template's copy).
    void recordInto(FieldTape* tape) { tape_ = tape; }
    // How many fields were present in the data (references, in phase Refs).
    int taken() const { return taken_; }

private:
    // One JSON object being read, with the names fields() has asked for so far.
    struct Frame {
        const json* data;
        std::set<std::string> seen;
        std::string prefix;
    };

    std::string prefix() const { return stack_.back().prefix; }
    // Null when the key is absent, and also when the frame's data is not an object.
    const json* current(const char* n) const {
        const json& d = *stack_.back().data;
        if (!d.is_object()) return nullptr;
        auto it = d.find(n);
        return it == d.end() ? nullptr : &*it;
    }
    void seen(const char* n) { stack_.back().seen.insert(n); }
    const json* take(const char* n, Phase wanted) {
        // Marked before the phase is looked at, so that fields belonging to the other phase are
        // not reported as unknown.
        seen(n);
        if (phase_ != wanted) return nullptr;
        const json* j = current(n);
        // Adds one if the key is there. In phase Refs this counts references alone, and
        // resolvePending uses it to learn whether a component has any.
        taken_ += j != nullptr;
        return j;
    }
    template <class T>
    void note(const char* n, const T& v) {
        if (tape_) tape_->entries.push_back({FieldTape::Kind::Value, n, true, 0, v});
    }
    void bad(const char* n, const std::string& msg) { ctx_.error(describe(place_, prefix() + n) + ": " + msg); }

    ObjectRef readRef(const char* n, const json& j) {
        // Null and the empty text both mean no object, and are not errors.
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return {};
        if (j.is_object() && j.contains("$ref")) {  // a live object (copies of live objects)
            const json& r = j["$ref"];
            // The handle is an index and a generation, as JsonWriter writes it. Both are checked
            // against 32 bits first, since get<uint32_t> would cut larger numbers down without a
            // word.
            if (!r.is_array() || r.size() != 2 || !r[0].is_number_unsigned() || !r[1].is_number_unsigned() ||
                r[0].get<uint64_t>() > UINT32_MAX || r[1].get<uint64_t>() > UINT32_MAX) {
                bad(n, "expected an object name");
                return {};
            }
            ObjectRef ref;
            ref.index = r[0].get<uint32_t>();
            ref.generation = r[1].get<uint32_t>();
            GameObject* src = ref.get();
            auto it = ctx_.cloneMap.find(src);
            // If the object referred to was copied in the same clone, the reference goes to its
            // copy: a tower pointing at its own turret gives a copy pointing at the new turret.
            // References out of the tree stay with the original object.
            return it != ctx_.cloneMap.end() ? ObjectRef(it->second) : ref;
        }
        if (!j.is_string()) {
            bad(n, "expected an object name");
            return {};
        }
        GameObject* o = resolvePath(ctx_, scope_, j.get<std::string>());
        // While the library is checked there is no scene, so the name may belong to an object that
        // is simply not there yet.
        if (!o && !ctx_.checking) bad(n, "no object named '" + j.get<std::string>() + "'");
        return ObjectRef(o);
    }
    TemplateRef readTemplate(const char* n, const json& j) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return {};
        if (!j.is_string()) {
            bad(n, "expected a template name");
            return {};
        }
        // The name is kept even when no such template exists; tmpl is then null.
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
    FieldTape* tape_ = nullptr;
    int taken_ = 0;
};

// Writes fields to JSON; object references become live handles.
class JsonWriter : public Fields {
public:
    // Starts as an object, so a behaviour without fields gives {} and not null.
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
        // The keys must match those JsonReader takes for a style, or a clone would report them as
        // bad entries.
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
        // Points at the list inside the document being written; enterRecord appends to it.
        stack_.push_back(&cur()[n]);
        return true;
    }
    void enterRecord(size_t) override {
        stack_.back()->push_back(json::object());
        // The pointer holds until the next record is appended, and leaveRecord has dropped it by
        // then.
        stack_.push_back(&stack_.back()->back());
    }
    void leaveRecord() override { stack_.pop_back(); }
    void endRecords() override { stack_.pop_back(); }

private:
    // The open record, or the top object when none is open. Between records the top is the list
    // itself, where writing a named field would throw.
    json& cur() { return stack_.empty() ? out : *stack_.back(); }
    static json ref(const ObjectRef& r) {
        // A reference whose object is gone is written as null, which reads back as no object.
        if (!r.live()) return nullptr;
        return {{"$ref", {r.index, r.generation}}};
    }
    std::vector<json*> stack_;
};

// applyComponent handles these itself, so checkUnknown must not report them.
const std::set<std::string> kComponentKeys = {"type", "enabled"};
// A key applyNode or buildNode learns to read must be added here too, or it is reported as
// unknown.
const std::set<std::string> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                           "components", "children", "template", "override", "only"};

// "only": "touch" or "desktop" keeps an object out of runs without (or with)
// touch controls, so one scene serves both.
bool leftOut(BuildContext& ctx, const json& node) {
    if (!node.is_object() || !node.contains("only")) return false;
    const json& o = node["only"];
    bool touch = ctx.scene.engine().config().touch;
    // A value of another kind compares unequal to both texts, so it is reported below and the
    // object stays in.
    if (o == "touch") return !touch;
    if (o == "desktop") return touch;
    ctx.error(describe({ctx.file, node.value("name", std::string("?")), ""}, "only") +
              ": expected \"touch\" or \"desktop\"");
    return false;
}

// Fills one behaviour from its data, attaching it first if needed. Object references wait in
// ctx.pending. An entry without a usable type, or with an unknown one, is reported and adds
// nothing to the object.
void applyComponent(BuildContext& ctx, GameObject* obj, const json& c, GameObject* scopeRoot) {
    Place place{ctx.file, obj->name(), ""};
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        ctx.error(describe(place, "") + ": a component needs a \"type\"");
        return;
    }
    std::string type = c["type"].get<std::string>();
    place.component = type;
    // A behaviour the object already has is reused, and fields the data does not mention keep
    // their values. This is how a node changes single fields of what its template made.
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
    CopyPlan::Component* recorded = nullptr;
    if (ctx.recording) {
        CopyPlan& plan = ctx.recording->plan;
        // The index the component is about to get on the next line.
        ctx.recording->step(CopyPlan::Step::Kind::Component, obj).other = static_cast<int>(plan.components.size());
        // Valid until another component joins the plan; the reader writes to its tape through it
        // during fields() below.
        recorded = &plan.components.emplace_back();
        recorded->type = type;
        if (c.contains("enabled") && c["enabled"].is_boolean()) {
            recorded->hasEnabled = 1;
            recorded->enabled = c["enabled"].get<bool>();
        }
        // Outlives this call: the data lies in the template's tree or in ctx.overrides, which
        // copyTemplate hands to the plan.
        recorded->data = &c;
        recorded->place = place;
        recorded->scope = ctx.recording->slotOf(scopeRoot);
        reader.recordInto(&recorded->tape);
    }
    b->fields(reader);
    reader.checkUnknown(kComponentKeys);
    // While recording, one entry here goes with one in plan.components, in the same order.
    // resolvePending matches the two by index, so neither may be added without the other.
    ctx.pending.push_back({b, &c, place, scopeRoot});
}

// Makes the object a node describes together with everything below it. Returns null when the node
// is left out or its template is unknown, and then its children are not made either. With
// templateRoot set the new object becomes the scope in which names below it are looked up.
GameObject* buildNode(BuildContext& ctx, const json& node, GameObject* parent, GameObject* scope,
                      bool templateRoot = false);

// The three parts are independent. One that is absent or bad leaves what the object has, so a node
// can move a template's copy and keep its scale.
void applyPose(BuildContext& ctx, GameObject* obj, const json& node) {
    Place place{ctx.file, obj->name(), ""};
    float f[3];
    const Limits world{-kWorldLimit, kWorldLimit}, angles{-kMaxNumber, kMaxNumber}, scales{-kMaxScale, kMaxScale};
    if (node.contains("position")) {
        if (readVec(node["position"], f, 3, 3, world)) {
            obj->setLocalPosition({f[0], f[1], f[2]});
            if (ctx.recording) ctx.recording->step(CopyPlan::Step::Kind::Position, obj).v = {f[0], f[1], f[2]};
        }
        else ctx.error(describe(place, "position") + ": " + numbersProblem(node["position"], "[x, y, z]", world));
    }
    if (node.contains("rotation")) {
        if (readVec(node["rotation"], f, 3, 3, angles)) {
            obj->setLocalRotation(Quat::euler(f[0], f[1], f[2]));
            // The finished quaternion is recorded, so a replay skips the conversion from angles.
            if (ctx.recording) ctx.recording->step(CopyPlan::Step::Kind::Rotation, obj).q = Quat::euler(f[0], f[1], f[2]);
        }
        else ctx.error(describe(place, "rotation") + ": " +
                       numbersProblem(node["rotation"], "Euler angles [x, y, z] in degrees", angles));
    }
    if (node.contains("scale")) {
        if (readVec(node["scale"], f, 3, 3, scales)) {
            obj->setLocalScale({f[0], f[1], f[2]});
            if (ctx.recording) ctx.recording->step(CopyPlan::Step::Kind::Scale, obj).v = {f[0], f[1], f[2]};
        }
        else ctx.error(describe(place, "scale") + ": " + numbersProblem(node["scale"], "[x, y, z]", scales));
    }
}

// The node's own settings, on an object already made (plain or from a template).
void applyNode(BuildContext& ctx, GameObject* obj, const json& node, GameObject* scopeRoot) {
    Place place{ctx.file, obj->name(), ""};
    if (node.contains("tag")) {
        if (node["tag"].is_string()) {
            obj->setTag(node["tag"].get<std::string>());
            if (ctx.recording) ctx.recording->step(CopyPlan::Step::Kind::Tag, obj).text = node["tag"].get<std::string>();
        }
        else ctx.error(describe(place, "tag") + ": expected a text");
    }
    if (node.contains("active")) {
        if (node["active"].is_boolean()) {
            obj->setActive(node["active"].get<bool>());
            if (ctx.recording) ctx.recording->step(CopyPlan::Step::Kind::Active, obj).flag = node["active"].get<bool>();
        }
        else ctx.error(describe(place, "active") + ": expected true or false");
    }
    applyPose(ctx, obj, node);
    for (auto& [k, v] : node.items())
        if (!kObjectKeys.count(k)) ctx.error(describe(place, k) + ": unknown field");
    if (node.contains("components")) {
        if (!node["components"].is_array()) ctx.error(describe(place, "components") + ": expected a list");
        else {
            // Catches doubles within this one list. A type the template already gave the object is
            // not a double but a change to it.
            std::set<std::string> types;
            for (auto& c : node["components"]) {
                // A second entry of one type would silently merge into the first.
                if (c.is_object() && c.contains("type") && c["type"].is_string() &&
                    !types.insert(c["type"].get<std::string>()).second)
                    ctx.error(describe({ctx.file, obj->name(), c["type"].get<std::string>()}, "") +
                              ": listed twice; the later entry's fields win");
                applyComponent(ctx, obj, c, scopeRoot);
            }
        }
    }
    if (node.contains("override")) {
        // {"Castle": {"lives": 500}}: fields of behaviours the template made.
        const json& o = node["override"];
        if (!o.is_object()) ctx.error(describe(place, "override") + ": expected {behaviour: {field: value}}");
        else
            for (auto& [type, fields] : o.items()) {
                // A copy, because "type" is added to it and the document is const. It takes the
                // shape of a normal component entry, so applyComponent can read it.
                json c = fields;
                if (!c.is_object()) {
                    ctx.error(describe(place, "override." + type) + ": expected an object of fields");
                    continue;
                }
                c["type"] = type;
                // Stored before use, since the pending entry, and the plan while recording, keep a
                // pointer to it.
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
    // The outermost object has depth 0, so 64 levels are built and the next is refused.
    if (ctx.depth >= kMaxObjectDepth) {
        ctx.error(ctx.file + ": objects nested more than " + std::to_string(kMaxObjectDepth) + " deep; the deeper ones are left out");
        return nullptr;
    }
    // Checked before anything is created. Once the cap is reached, later nodes end here as well,
    // and capReported keeps it to one message.
    if (ctx.made >= ctx.maxObjects) {
        if (!ctx.capReported)
            ctx.error(ctx.file + ": " + ctx.making + " makes more than " + std::to_string(ctx.maxObjects) +
                      " objects; the rest are left out");
        ctx.capReported = true;
        return nullptr;
    }
    if (leftOut(ctx, node)) return nullptr;
    std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
    // An unnamed copy of a template is told by where it sits.
    const std::string shownName = !name.empty() ? name : parent ? parent->name() + "'s child" : "?";
    if (node.contains("name") && !node["name"].is_string())
        ctx.error(describe({ctx.file, shownName, ""}, "name") + ": expected a text");
    const Template* t = nullptr;
    if (node.contains("template")) {
        const json& tn = node["template"];
        t = tn.is_string() ? ctx.scene.engine().templates().find(tn.get<std::string>()) : nullptr;
        // Looks for the template among those being copied right now. If A holds B and B names A,
        // `copying` is A, B, and the message shows 'A' > 'B' > 'A'. Naming the same template twice
        // side by side is fine, as the first is off the list by then.
        auto loop = t ? std::find(ctx.copying.begin(), ctx.copying.end(), t) : ctx.copying.end();
        if (loop != ctx.copying.end()) {
            // Even one copy of itself, nested, would grow without end.
            std::string chain;
            for (; loop != ctx.copying.end(); ++loop) chain += "'" + (*loop)->name() + "' > ";
            ctx.error(describe({ctx.file, shownName, ""}, "template") + ": template '" + t->name() +
                      "' contains itself (" + chain + "'" + t->name() + "'); that copy is left out");
            return nullptr;
        }
    }
    // Raised after the last early return, so that the decrement at the end is reached from here
    // on.
    ++ctx.depth;
    GameObject* obj = nullptr;
    if (node.contains("template")) {
        const json& tn = node["template"];
        if (t) {
            std::string outerFile = ctx.file;
            // Problems inside the template are reported under the template's own file; the outer
            // one is put back afterwards.
            ctx.file = t->file();
            ctx.copying.push_back(t);
            // Starts without a scope: the template's names are looked up in its own copy and not
            // in the one around it.
            obj = buildNode(ctx, t->data().tree, parent, nullptr, true);
            ctx.copying.pop_back();
            ctx.file = outerFile;
            if (obj) {
                // Comes after the inner build, so when a template's root itself names a template,
                // the outer one is what stays set.
                obj->setSourceTemplate(t);
                if (!name.empty()) obj->setName(name);
                if (ctx.recording) {
                    CopyPlan::Step& s = ctx.recording->step(CopyPlan::Step::Kind::Source, obj);
                    s.text = name;
                    s.source = t;
                }
            }
        } else {
            ctx.error(describe({ctx.file, shownName, ""}, "template") + ": no template named " +
                      (tn.is_string() ? "'" + tn.get<std::string>() + "'" : "(not a text)"));
        }
    } else {
        obj = ctx.scene.create(name.empty() ? "GameObject" : name, nullptr);
        if (parent) obj->setParent(parent, false);
        ctx.built.push_back(obj);
        ++ctx.made;
        if (ctx.recording) {
            // Must come before step(), which looks the object up in this list.
            ctx.recording->objects.push_back(obj);
            CopyPlan::Step& s = ctx.recording->step(CopyPlan::Step::Kind::Create, obj);
            // A parent outside the copy gives -1, and a replay then uses the parent it was called
            // with.
            s.other = ctx.recording->slotOf(parent);
            s.text = obj->name();
        }
    }
    if (obj) {
        // Only the template's own data sees its root as scope. What the placing node adds, such as
        // overrides and children, is applied by the outer call under the outer scope.
        if (templateRoot) scope = obj;
        applyNode(ctx, obj, node, scope);
    }
    --ctx.depth;
    return obj;
}

// Second pass, run when the objects of this load or copy exist. It fills in the references first
// and lets the behaviours check themselves afterwards, since a check may depend on references of
// another object.
void resolvePending(BuildContext& ctx) {
    for (size_t i = 0; i < ctx.pending.size(); ++i) {
        PendingRefs& p = ctx.pending[i];
        // Skips just the reading of references; the check further down still runs for this
        // behaviour.
        if (!p.refs) continue;
        JsonReader reader(ctx, *p.data, p.place, JsonReader::Phase::Refs, p.scopeRoot);
        p.behaviour->fields(reader);
        if (ctx.recording && i < ctx.recording->plan.components.size())
            ctx.recording->plan.components[i].refs = reader.taken() > 0;
    }
    // Every field and reference is in: what only the behaviour can judge.
    std::vector<std::string> problems;
    for (auto& p : ctx.pending) {
        problems.clear();
        p.behaviour->checkData(problems);
        for (const std::string& m : problems) ctx.error(describe(p.place, "") + ", " + m);
    }
    ctx.pending.clear();
}

}  // namespace

// `ok` is false only when the text is no valid JSON or has no "objects" list. Smaller problems
// leave it true and are listed in errors, with the rest of the scene built.
LoadResult loadSceneText(Scene& scene, const std::string& text, const std::string& file) {
    LoadResult result;
    // Parses without exceptions; a failure gives a discarded value.
    json doc = json::parse(text, nullptr, false);
    BuildContext ctx{scene, file};
    if (doc.is_discarded()) {
        // Find where the parse fails, for the message.
        try {
            json again = json::parse(text);
            (void)again;
        } catch (const json::exception& e) {  // a syntax error, or a number beyond a double (1e400)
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
                // Tested before the assignment below, because copying the tree recurses.
                if (!jsonDepthWithin(tree)) {
                    ctx.error(file + ": template '" + name + "' nests deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels; left out");
                    continue;
                }
                auto t = std::make_unique<Template>(name, file);
                t->data().tree = tree;
                local[name] = std::move(t);
            }
    }
    // Called even when the scene has no templates of its own, then with an empty map. It has to
    // come before the first buildNode, which looks templates up by name.
    scene.engine().templates().setSceneTemplates(std::move(local));
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "templates" && k != "name" && k != "settings")
            ctx.error(file + ": unknown scene entry '" + k + "'");
    std::vector<GameObject*> roots;
    ctx.making = "the scene";
    for (auto& node : doc["objects"]) {
        if (!jsonDepthWithin(node)) {
            ctx.error(describe({file, node.is_object() && node.contains("name") && node["name"].is_string()
                                          ? node["name"].get<std::string>() : "?", ""}, "") +
                      ": nests deeper than " + std::to_string(kMaxJsonDepth) + " levels; left out");
            continue;
        }
        // Null means the node was left out, for instance by "only".
        if (GameObject* o = buildNode(ctx, node, nullptr, nullptr)) roots.push_back(o);
    }
    // The order matters: references are filled in before the first tree is awakened, and the
    // navigation is baked last, from the finished scene.
    resolvePending(ctx);
    for (GameObject* r : roots) scene.awakeTree(r);
    scene.nav().bake(scene);
    result.ok = true;
    result.errors = ctx.errors;
    return result;
}

LoadResult loadSceneFile(Scene& scene, const std::string& path) {
    // Binary mode hands the parser the file's bytes without line-end conversion.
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

namespace {

// Makes a copy from a recorded plan. The caller must have checked that the plan is current and
// usable and fits the room left. ctx must not be recording.
GameObject* replayPlan(BuildContext& ctx, const Template& t, CopyPlan& plan, GameObject* parent) {
    std::vector<GameObject*> objects;
    objects.reserve(plan.made);
    const Registry& registry = ctx.scene.engine().registry();
    for (const CopyPlan::Step& s : plan.steps) {
        switch (s.kind) {
            case CopyPlan::Step::Kind::Create: {
                GameObject* o = ctx.scene.create(s.text, nullptr);
                // The parent is already in the list, since parents were recorded before their
                // children.
                GameObject* p = s.other >= 0 ? objects[s.other] : parent;
                if (p) o->setParent(p, false);
                objects.push_back(o);
                ctx.built.push_back(o);
                ++ctx.made;
                break;
            }
            case CopyPlan::Step::Kind::Source:
                objects[s.object]->setSourceTemplate(s.source);
                // An empty text means the placing node gave no name, so the one from the template
                // stays.
                if (!s.text.empty()) objects[s.object]->setName(s.text);
                break;
            case CopyPlan::Step::Kind::Tag: objects[s.object]->setTag(s.text); break;
            case CopyPlan::Step::Kind::Active: objects[s.object]->setActive(s.flag); break;
            case CopyPlan::Step::Kind::Position: objects[s.object]->setLocalPosition(s.v); break;
            case CopyPlan::Step::Kind::Rotation: objects[s.object]->setLocalRotation(s.q); break;
            case CopyPlan::Step::Kind::Scale: objects[s.object]->setLocalScale(s.v); break;
            case CopyPlan::Step::Kind::Component: {
                CopyPlan::Component& c = plan.components[s.other];
                GameObject* obj = objects[s.object];
                // As in applyComponent, a second step for the same type lands on the behaviour the
                // first one attached, which is how overrides replay.
                Behaviour* b = obj->get(c.type);
                if (!b) b = obj->attach(registry.make(c.type));
                if (c.hasEnabled) b->setEnabled(c.enabled);
                GameObject* scope = c.scope >= 0 ? objects[c.scope] : nullptr;
                TapeReader tape(c.tape);
                b->fields(tape);
                if (!tape.ok()) {
                    // The behaviour asked for other fields this time: read its data.
                    JsonReader reader(ctx, *c.data, c.place, JsonReader::Phase::Values, scope);
                    // Reading over a half-played tape does no harm: both come from the same data,
                    // so fields already set get the same values again.
                    b->fields(reader);
                    reader.checkUnknown(kComponentKeys);
                }
                ctx.pending.push_back({b, c.data, c.place, scope, c.refs});
                break;
            }
        }
    }
    GameObject* root = objects[plan.root];
    // Follows the recorded Source steps, so the template asked for wins over one its root is built
    // from.
    root->setSourceTemplate(&t);
    resolvePending(ctx);
    return root;
}

// Copies a template, by replaying its plan when that is current and usable, and through buildNode
// otherwise. Returns null when the scene is full or the root was left out.
GameObject* copyTemplate(BuildContext& ctx, const Template& t, GameObject* parent) {
    // The scene as a whole is capped too: a wizard raising thousands a
    // batch would otherwise grow it until memory runs out.
    const size_t room = kMaxSceneObjects - std::min(kMaxSceneObjects, ctx.scene.objectCount());
    if (room == 0) {
        ctx.error(t.file() + ": the scene holds " + std::to_string(kMaxSceneObjects) + " objects; no copy of template '" +
                  t.name() + "' is made");
        return nullptr;
    }
    ctx.maxObjects = std::min(kMaxSpawnObjects, room);
    ctx.making = "template '" + t.name() + "'";
    // Checking the library reads names differently: never from a plan.
    const TemplateLibrary& library = ctx.scene.engine().templates();
    const bool touch = ctx.scene.engine().config().touch;
    // A reference to the template's own slot, so the assignment near the end stores the new plan
    // for later copies.
    std::shared_ptr<CopyPlan>& plan = t.data().plan;
    // Says whether the plan fits the present library and touch setting, not whether it can be
    // used. A current but unusable plan leads to the long way without recording.
    const bool current = plan && plan->generation == library.generation() && plan->touch == touch;
    // A template with a problem, or a scene too full for a whole copy, goes the long way.
    if (!ctx.checking && current && plan->usable && plan->made <= ctx.maxObjects)
        return replayPlan(ctx, t, *plan, parent);
    std::unique_ptr<PlanRecorder> recorder;
    std::shared_ptr<CopyPlan> recorded;
    if (!ctx.checking && !current) {
        recorded = std::make_shared<CopyPlan>();
        recorded->generation = library.generation();
        recorded->touch = touch;
        // The recorder refers to the plan, so `recorded` must hold on to it until recording has
        // ended.
        recorder = std::make_unique<PlanRecorder>(PlanRecorder{*recorded, {}});
        ctx.recording = recorder.get();
    }
    // Put on the list here, so that a node inside that names this very template is recognised as a
    // loop.
    ctx.copying.push_back(&t);
    GameObject* root = buildNode(ctx, t.data().tree, parent, nullptr, true);
    if (root) root->setSourceTemplate(&t);
    resolvePending(ctx);
    if (recorded) {
        // Cleared after resolvePending, which still notes in the plan which components have
        // references.
        ctx.recording = nullptr;
        recorded->root = recorder->slotOf(root);
        recorded->made = ctx.made;
        // The components' data pointers lead into these, so they must go where the plan goes.
        recorded->overrides = std::move(ctx.overrides);
        // Any problem rules the plan out: a replay would skip the faulty data without reporting
        // it, and a capped copy is not whole.
        recorded->usable = root && recorded->root >= 0 && ctx.errors.empty() && !ctx.capReported;
        if (!recorded->usable) {
            // Only the verdict is kept: the steps would point into data that is gone.
            recorded->steps.clear();
            recorded->components.clear();
        }
        plan = std::move(recorded);
    }
    return root;
}

}  // namespace

// Unlike a scene load, this does not call awakeTree on the copy. Problems go to the log and are
// not returned.
GameObject* instantiateTemplate(Scene& scene, const Template& t, GameObject* parent) {
    BuildContext ctx{scene, t.file()};
    ctx.once = true;
    return copyTemplate(ctx, t, parent);
}

// Makes one throwaway copy per template in the scratch scene and returns how many problems came up
// in all. With checking set, plans are neither used nor recorded.
size_t checkTemplates(Scene& scratch, const std::vector<const Template*>& templates) {
    size_t problems = 0;
    for (const Template* t : templates) {
        BuildContext ctx{scratch, t->file()};
        ctx.once = true;  // a later spawn does not repeat what is found here
        ctx.checking = true;
        GameObject* root = copyTemplate(ctx, *t, nullptr);
        problems += ctx.errors.size();
        if (root) scratch.remove(root);
        scratch.flushRemovals();  // the next copy must not find this one's objects by name
    }
    return problems;
}

// Copies a live tree in two rounds: first the objects and behaviours, with fields written out to
// JSON, then the reading back into the copies. Values pass the same limits as file data, so one
// out of range is logged and the copy keeps its default. The copy has no parent.
GameObject* cloneObject(Scene& scene, const GameObject& source) {
    BuildContext ctx{scene, "(copy of " + source.name() + ")"};
    std::vector<std::pair<Behaviour*, std::unique_ptr<json>>> copies;
    std::vector<std::unique_ptr<json>> keep;
    // Takes itself as the first argument, since a lambda cannot call itself by name here.
    auto copyTree = [&](auto&& self, const GameObject& src, GameObject* parent) -> GameObject* {
        GameObject* o = scene.create(src.name(), nullptr);
        if (parent) o->setParent(parent, false);
        // Registered for the whole tree before any reference is read back, so it does not matter
        // which object is copied first.
        ctx.cloneMap[&src] = o;
        o->setTag(src.tag());
        o->setActive(src.activeSelf());
        o->setLocalPosition(src.localPosition());
        o->setLocalRotation(src.localRotation());
        o->setLocalScale(src.localScale());
        for (auto& b : src.behaviours()) {
            auto made = scene.engine().registry().make(b->typeName());
            // A behaviour whose type the registry does not make is left out of the copy.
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
    // Both phases can run back to back here, unlike in a load, because the whole tree already
    // exists.
    for (auto& [b, data] : copies) {
        Place place{ctx.file, b->gameObject().name(), b->typeName()};
        JsonReader values(ctx, *data, place, JsonReader::Phase::Values, root);
        b->fields(values);
        JsonReader refs(ctx, *data, place, JsonReader::Phase::Refs, root);
        b->fields(refs);
    }
    return root;
}

// Gives the fields as JSON on one line, with object references as "$ref" handles that mean
// something only while those objects live.
std::string fieldsToJson(Behaviour& b) {
    JsonWriter w;
    b.fields(w);
    // Texts set at run time may hold any bytes; the report must stay JSON.
    return w.out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace bf
