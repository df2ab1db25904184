// Scenes and templates from data: field values, references by name, copies
// that do not share state, and damaged files reported with their place.
#include <gtest/gtest.h>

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
    void fields(Fields& f) override {
        f.field("lives", lives);
        f.field("speed", speed);
        f.field("target", target);
        f.field("spawn", spawn);
        f.field("clip", clip);
        f.field("group", group);
    }
};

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
    one->get<Probe>()->lives = 100;
    EXPECT_EQ(two->get<Probe>()->lives, 3);
    // A reference inside the template points into each copy's own tree.
    EXPECT_EQ(one->get<Probe>()->target.get(), one->child("hand"));
    EXPECT_EQ(two->get<Probe>()->target.get(), two->child("hand"));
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
        FILE* f = fopen(path.c_str(), "w");
        fputs("{\"objects\": [ {\"name\": ", f);
        fclose(f);
    }
    EXPECT_FALSE(w.engine().loadSceneFile(path));
    EXPECT_EQ(w.scene().find("keep"), keep);
    EXPECT_TRUE(log::contains("damaged.json"));
}

TEST(Loader, OnlyTouchObjectsAppearWithTouchControls) {
    const char* scene = R"({"objects": [{"name": "Mobile", "only": "touch"}, {"name": "Keys", "only": "desktop"}]})";
    for (bool touch : {false, true}) {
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
