// Scenes and templates from data: field values, references by name, copies
// that do not share state, and damaged files reported with their place.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "tests/support/world.h"

namespace bf {
namespace {

class Probe : public Behaviour {
    BF_BEHAVIOUR(Probe)
public:
    int lives = 0;
    float speed = 0;
    ObjectRef target;
    TemplateRef spawn;
    SoundRef clip;
    std::vector<ObjectRef> group;
    // The names given here are the keys in the data; a key that is not listed, such as "livs" in a
    // case below, is an error.
    void fields(Fields& f) override {
        f.field("lives", lives);
        f.field("speed", speed);
        f.field("target", target);
        f.field("spawn", spawn);
        f.field("clip", clip);
        f.field("group", group);
    }
};

// A world with one scene loaded from text. The constructor's order matters: Probe and the sound
// must be known before the load, or "type": "Probe" and "clip": "strike" would be reported as
// unknown names.
struct Loaded {
    explicit Loaded(const std::string& json) {
        w.engine().registry().add<Probe>();
        w.engine().templates().addSound("strike");
        result = loadSceneText(w.scene(), json, "test.json");
    }
    test::World w;
    LoadResult result;
};

TEST(Loader, FillsFieldsAndResolvesReferencesByName) {
    // "a" refers to "b", which comes after it, and to itself in group, and the template comes
    // after both. A loader that resolved names as it read each object would not find them.
    Loaded l(R"({"objects": [
        {"name": "a", "tag": "Enemy", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Probe", "lives": 7, "speed": 2.5, "target": "b",
                         "spawn": "unit", "clip": "strike", "group": ["b", "a"]}]},
        {"name": "b", "children": [{"name": "inner"}]}],
      "templates": {"unit": {"name": "unit", "components": [{"type": "Probe", "lives": 3}]}}})");
    ASSERT_TRUE(l.result.ok);
    EXPECT_TRUE(l.result.errors.empty());
    GameObject* a = l.w.scene().find("a");
    ASSERT_NE(a, nullptr);
    auto* p = a->get<Probe>();
    EXPECT_EQ(p->lives, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->target.get(), l.w.scene().find("b"));
    ASSERT_TRUE(p->spawn);
    EXPECT_EQ(p->clip.name, "strike");
    ASSERT_EQ(p->group.size(), 2u);
    EXPECT_EQ(p->group[1].get(), a);
    EXPECT_EQ(a->tag(), "Enemy");
    EXPECT_NEAR(a->eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(l.w.scene().find("b")->child("inner")->parent(), l.w.scene().find("b"));
}

TEST(Loader, TemplateCopiesShareNothing) {
    Loaded l(R"({"objects": [],
      "templates": {"unit": {"name": "unit", "components": [{"type": "Probe", "lives": 3, "target": "unit/hand"}],
                             "children": [{"name": "hand"}]}}})");
    ASSERT_TRUE(l.result.ok);
    const Template* t = l.w.engine().templates().find("unit");
    ASSERT_NE(t, nullptr);
    GameObject* one = l.w.scene().spawn(*t, {0, 0, 0}, Quat{});
    GameObject* two = l.w.scene().spawn(*t, {5, 0, 0}, Quat{});
    // Changed after both copies exist: had they shared the component or its data, two would read
    // 100.
    one->get<Probe>()->lives = 100;
    EXPECT_EQ(two->get<Probe>()->lives, 3);
    // A reference inside the template points into each copy's own tree.
    EXPECT_EQ(one->get<Probe>()->target.get(), one->child("hand"));
    EXPECT_EQ(two->get<Probe>()->target.get(), two->child("hand"));
    // A copy made after the change shows that the template's own data was not altered through the
    // first copy either.
    GameObject* three = l.w.scene().spawn(*t, {}, Quat{});
    EXPECT_EQ(three->get<Probe>()->lives, 3);
    EXPECT_EQ(l.w.scene().spawnedCounts().at("unit"), 3);
}

struct BadCase {
    const char* what;
    const char* json;
    const char* expected;  // part of the reported line
};

class LoaderErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(LoaderErrors, AreReportedWithFileObjectAndField) {
    const BadCase& c = GetParam();
    Loaded l(c.json);
    ASSERT_FALSE(l.result.errors.empty()) << c.what;
    bool found = false;
    for (auto& e : l.result.errors) found |= e.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": got " << l.result.errors.front();
}

// Each case spoils one thing, and the expected text holds the place as far as it is known: object,
// type and field for a bad field, just the file when the text cannot be parsed. 1e400 belongs to
// the second kind, as no double can hold it.
INSTANTIATE_TEST_SUITE_P(
    Damaged, LoaderErrors,
    ::testing::Values(
        BadCase{"unknown behaviour", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
                "test.json: object 'a', Nope: unknown behaviour 'Nope'"},
        BadCase{"unknown field", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "livs": 1}]}]})",
                "test.json: object 'a', Probe, field 'livs'"},
        BadCase{"wrong type", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "lives": "x"}]}]})",
                "test.json: object 'a', Probe, field 'lives'"},
        BadCase{"missing object", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "target": "ghost"}]}]})",
                "test.json: object 'a', Probe, field 'target'"},
        BadCase{"missing template", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "spawn": "ghost"}]}]})",
                "field 'spawn'"},
        BadCase{"missing sound", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "clip": "ghost"}]}]})",
                "field 'clip'"},
        BadCase{"bad pose", R"({"objects": [{"name": "a", "position": [1, 2]}]})", "object 'a', field 'position'"},
        BadCase{"not JSON", R"({"objects": [ )", "test.json"},
        BadCase{"number beyond a double", R"({"objects": [{"name": "a", "position": [1e400, 0, 0]}]})",
                "test.json: not valid JSON"}));

TEST(Loader, DamagedSceneFileKeepsTheCurrentScene) {
    test::World w;
    GameObject* keep = w.object("keep");
    std::string path = test::World::tempDir() + "/damaged.json";
    {
        // The text breaks off inside the first object. The file is closed before the load so that
        // the bytes are on disk and not in the stream's buffer.
        FILE* f = fopen(path.c_str(), "w");
        fputs("{\"objects\": [ {\"name\": ", f);
        fclose(f);
    }
    EXPECT_FALSE(w.engine().loadSceneFile(path));
    // The same pointer, not just an object of the same name: the file must be parsed before the
    // current scene is given up.
    EXPECT_EQ(w.scene().find("keep"), keep);
    EXPECT_TRUE(log::contains("damaged.json"));
}

// A copy written out whole: every object in creation order with its name,
// tag, pose and behaviours' fields; references into the copy by place.
nlohmann::json describeCopy(GameObject* root) {
    // Root first, then each child followed by its own children, so an object's place in this list
    // is the same in two alike copies and can stand for it.
    std::vector<GameObject*> objects;
    // The lambda gets itself as a parameter because it has no name to call itself by within its
    // own body.
    auto collect = [&](auto&& self, GameObject* o) -> void {
        objects.push_back(o);
        for (GameObject* c : o->children()) self(self, c);
    };
    collect(collect, root);
    // Rewrites {"$ref": [index, generation]}. Two copies are made of different objects, so those
    // numbers differ even when the copies are alike; a reference to the copy's second object
    // becomes "#1" in both.
    auto local = [&](auto&& self, nlohmann::json& j) -> void {
        if (j.is_object() && j.contains("$ref")) {
            ObjectRef r;
            r.index = j["$ref"][0];
            r.generation = j["$ref"][1];
            auto it = std::find(objects.begin(), objects.end(), r.get());
            // A reference to an object outside the copy keeps its numbers: both copies should
            // point at that same object.
            if (it != objects.end()) j = "#" + std::to_string(it - objects.begin());
            return;
        }
        if (j.is_structured())
            for (auto& e : j) self(self, e);
    };
    nlohmann::json out = nlohmann::json::array();
    for (GameObject* o : objects) {
        Vec3 p = o->localPosition(), s = o->localScale();
        Quat q = o->localRotation();
        nlohmann::json d = {{"name", o->name()}, {"tag", o->tag()}, {"active", o->activeSelf()},
                            {"parent", o->parent() ? o->parent()->name() : ""},
                            {"source", o->sourceTemplate() ? o->sourceTemplate()->name() : ""},
                            {"pose", {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}}};
        for (auto& b : o->behaviours()) {
            nlohmann::json f = nlohmann::json::parse(fieldsToJson(*b));
            local(local, f);
            d["behaviours"].push_back({{"type", b->typeName()}, {"enabled", b->enabled()}, {"fields", f}});
        }
        out.push_back(d);
    }
    return out;
}

// The first copy of a template is made from its data, later ones from what
// the first one prepared: both must come out alike, for every game template.
TEST(TemplateCopies, LaterCopiesOfEveryGameTemplateAreLikeTheFirst) {
    test::World w;
    // Whatever start-up copied already is prepared anew.
    w.engine().templates().addSound("a sound for this test");
    int compared = 0;
    for (const Template* t : w.engine().templates().library()) {
        GameObject* first = instantiateTemplate(w.scene(), *t, nullptr);
        GameObject* later = instantiateTemplate(w.scene(), *t, nullptr);
        // A template may make no object at all; then both attempts must agree on that, and it is
        // skipped, as there is nothing to describe.
        ASSERT_EQ(first == nullptr, later == nullptr) << t->name();
        if (!first) continue;
        EXPECT_EQ(describeCopy(first), describeCopy(later)) << t->name();
        ++compared;
    }
    // Guards the loop itself: with an empty library, or copies that all come back null, nothing
    // would be compared and the test would pass.
    EXPECT_GT(compared, 20);
}

TEST(TemplateCopies, ANestedTemplateReplacedIsCopiedAsItIsNow) {
    // "unit" names a template that is not there yet; "part" is added after the load. The child's
    // name "arm" is set next to the template, so it is found under that name whatever part holds.
    Loaded l(R"({"objects": [],
      "templates": {"unit": {"name": "unit", "children": [{"template": "part", "name": "arm"}]}}})");
    ASSERT_TRUE(l.w.engine().templates().addFromJson("part", R"({"components": [{"type": "Probe", "lives": 3}]})"));
    const Template* t = l.w.engine().templates().find("unit");
    ASSERT_NE(t, nullptr);
    // Two copies, so that both ways of making one, from the data and from what was prepared, have
    // run with the old part before it is replaced.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(l.w.scene().spawn(*t, {}, Quat{})->child("arm")->get<Probe>()->lives, 3);
    ASSERT_TRUE(l.w.engine().templates().addFromJson("part", R"({"components": [{"type": "Probe", "lives": 9}]})"));
    GameObject* copy = l.w.scene().spawn(*t, {}, Quat{});
    ASSERT_NE(copy->child("arm"), nullptr);
    EXPECT_EQ(copy->child("arm")->get<Probe>()->lives, 9);
    EXPECT_EQ(copy->child("arm")->sourceTemplate(), l.w.engine().templates().find("part"));
}

// Names outside the template are looked up in the scene at each copy.
TEST(TemplateCopies, ReferencesToSceneObjectsAreResolvedAtEachCopy) {
    Loaded l(R"({"objects": [{"name": "flag"}],
      "templates": {"unit": {"name": "unit", "components": [{"type": "Probe", "target": "flag", "lives": 2}]}}})");
    const Template* t = l.w.engine().templates().find("unit");
    GameObject* flag = l.w.scene().find("flag");
    EXPECT_EQ(l.w.scene().spawn(*t, {}, Quat{})->get<Probe>()->target.get(), flag);
    EXPECT_EQ(l.w.scene().spawn(*t, {}, Quat{})->get<Probe>()->target.get(), flag);
    l.w.scene().remove(flag);
    l.w.scene().flushRemovals();
    GameObject* second = l.w.scene().create("flag");
    // The template is unchanged since the first copy: had that copy's target been kept with the
    // prepared data, this one would point at the removed flag.
    EXPECT_EQ(l.w.scene().spawn(*t, {}, Quat{})->get<Probe>()->target.get(), second);
    l.w.scene().remove(second);
    l.w.scene().flushRemovals();
    log::clearCapture();
    GameObject* orphan = l.w.scene().spawn(*t, {}, Quat{});
    // With no flag in the scene the copy is still made: its target is not live, and the other
    // fields are filled.
    EXPECT_FALSE(orphan->get<Probe>()->target.live());
    EXPECT_EQ(orphan->get<Probe>()->lives, 2);
}

TEST(Loader, OnlyTouchObjectsAppearWithTouchControls) {
    const char* scene = R"({"objects": [{"name": "Mobile", "only": "touch"}, {"name": "Keys", "only": "desktop"}]})";
    for (bool touch : {false, true}) {
        // The setting is given to the World at construction, so each of the two values gets a
        // world of its own.
        EngineConfig c;
        c.touch = touch;
        test::World w(c);
        loadSceneText(w.scene(), scene, "t.json");
        EXPECT_EQ(w.scene().find("Mobile") != nullptr, touch);
        EXPECT_EQ(w.scene().find("Keys") != nullptr, !touch);
    }
}

}  // namespace
}  // namespace bf
