// Damaged data meets limits at load: numbers out of range, deep nesting,
// templates that contain themselves or make too many objects, unknown names.
// Each is one line naming the file, the object and the field, and the game
// goes on with the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "battle/castle.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

// Counts log lines, not matches: a line that holds the text twice counts once. Comparing with 1u
// therefore proves that a problem was logged, and logged a single time, over the whole capture so
// far.
size_t lines(const std::string& text) {
    size_t n = 0;
    for (const auto& l : log::captured()) n += l.find(text) != std::string::npos;
    return n;
}

// Searches the errors the load returned, while lines() searches the log. The match is on a part of
// the line, so an expected text may leave out the file or object in front.
bool reported(const LoadResult& r, const std::string& text) {
    for (const auto& e : r.errors)
        if (e.find(text) != std::string::npos) return true;
    return false;
}

// The reproducers of the silently accepted values, and their neighbours.
TEST(LoadLimits, NumbersOutOfRangeAreReportedAndTheDefaultKept) {
    struct Case {
        // Pasted as it stands between the brackets of "components", so a case can also hold two
        // entries, as the one that lists Castle twice does.
        const char* component;  // one component of object "a"
        const char* expected;
    } cases[] = {
        {R"({"type": "Castle", "lives": 3.5e38})", "object 'a', Castle, field 'lives': 3.5e+38 is out of range (a number from 0 to 1000000)"},
        {R"({"type": "Castle", "size": -2})", "field 'size': -2 is out of range (a number from 0 to 10000)"},
        {R"({"type": "BoxCollider", "size": [1, 1e20, 1]})", "BoxCollider, field 'size': 1e+20 is out of range"},
        {R"({"type": "UiRect", "sizeDelta": [-1e308, 10]})", "UiRect, field 'sizeDelta': -1e+308 is out of range"},
        {R"({"type": "MeshRenderer", "color": [1, 1e39, 1]})", "field 'color': 1e+39 is out of range"},
        {R"({"type": "MeshRenderer", "color": [1, 1, 65536]})", "field 'color': 65536 is out of range (a number from 0 to 1)"},
        {R"({"type": "Castle"}, {"type": "Castle", "lives": 5})", "object 'a', Castle: listed twice; the later entry's fields win"},
        // Whole numbers too large for an int were an undefined conversion.
        {R"({"type": "GroundCollider", "cells": 1e300})", "GroundCollider, field 'cells': 1e+300 is out of range (a whole number from 1 to 1024)"},
        {R"({"type": "GroundCollider", "cells": 4294967299})", "field 'cells': 4294967299 is out of range"},
        {R"({"type": "GroundCollider", "cells": 2.5})", "field 'cells': expected a whole number"},
        // The form copies of live objects use; from a file it threw.
        {R"({"type": "Character", "dieParticles": null, "skeleton": null, "spawnEffect": {"$ref": "x"}})",
         "Character, field 'spawnEffect': expected an object name"},
    };
    for (auto& c : cases) {
        test::World w;
        LoadResult r = loadSceneText(w.scene(), std::string(R"({"objects": [{"name": "a", "components": [)") + c.component + "]}]}",
                                     "mod.json");
        EXPECT_TRUE(r.ok) << c.component;
        // front() is reached here only when reported() has found a line, so the list is not empty.
        // Some expected texts start in the middle of the line; the starts_with check pins the file
        // and object for those.
        EXPECT_TRUE(reported(r, c.expected) && r.errors.front().starts_with("mod.json: object 'a', "))
            << c.component << " -> " << (r.errors.empty() ? "no error" : r.errors.front());
        // One mistake gives one line: a refused value must not set off further errors, such as a
        // second one for the same field.
        EXPECT_EQ(r.errors.size(), 1u) << c.component;
    }
    test::World w;
    loadSceneText(w.scene(), R"({"objects": [{"name": "a", "components": [{"type": "Castle", "lives": 3.5e38, "size": 4}]}]})",
                  "mod.json");
    Castle* castle = w.scene().find("a")->get<Castle>();
    // Measured against a newly made Castle, so the test holds whatever default the class gives
    // lives.
    EXPECT_EQ(castle->lives, Castle().lives);
    EXPECT_EQ(castle->size, 4);
}

// The reproducer of the NaN enemies: a spawn point at z = 1e39.
TEST(LoadLimits, PoseOutsideTheWorldIsReportedAndTheObjectStaysAtItsDefault) {
    test::World w;
    LoadResult r = loadSceneText(w.scene(), R"({"objects": [
        {"name": "Spawn", "position": [0, 0, 1e39]},
        {"name": "Far", "position": [10001, 0, 0]},
        {"name": "Edge", "position": [-10000, 0, 10000], "scale": [1, 1, 2]},
        {"name": "Huge", "scale": [1, 1e4, 1], "rotation": [0, 1e300, 0]},
        {"name": ["not", "a", "name"]}]})",
                                 "level.json");
    // ok stays true with five errors on the list: it tells that the scene was loaded, not that its
    // data had no mistakes.
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(reported(r, "level.json: object 'Spawn', field 'position': 1e+39 is out of range (a number from -10000 to 10000)"));
    EXPECT_TRUE(reported(r, "object 'Far', field 'position': 10001 is out of range"));
    EXPECT_TRUE(reported(r, "object 'Huge', field 'scale': 10000 is out of range (a number from -1000 to 1000)"));
    EXPECT_TRUE(reported(r, "object 'Huge', field 'rotation': 1e+300 is out of range"));
    EXPECT_TRUE(reported(r, "level.json: object '?', field 'name': expected a text"));
    // Spawn and Far give one line each, Huge two (scale 1e4 = 10000 is above 1000, and the
    // rotation), and the object with a list for a name one: 1 + 1 + 2 + 1 = 5. Edge adds none.
    EXPECT_EQ(r.errors.size(), 5u);
    EXPECT_EQ(w.scene().find("Spawn")->position(), Vec3{});
    // Both limits belong to the range: -10000 and 10000 are taken unchanged, while 10001 above is
    // refused.
    EXPECT_EQ(w.scene().find("Edge")->position(), (Vec3{-10000, 0, 10000}));
}

// Depth 3 gives "[[[]]]", which is valid JSON, so the depth is the one thing a reader can refuse
// it for.
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The reproducer: a deeply nested value anywhere in a template file
// overflowed the stack in the library's copy, even in an unused template.
TEST(LoadLimits, DeeplyNestedValuesAreRefusedWithoutRecursing) {
    // The files must be on disk before the World is made, because its engine reads the templates
    // in assetsDir as it starts.
    const fs::path dir = fs::path(test::World::tempDir()) / "deep-assets";
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "templates" / "deep.json")
        << R"({"templates": {"Deep": {"name": "Deep", "x": )" << nested(1000000)
        << R"(}, "Fine": {"name": "Fine"}}})";
    EngineConfig config;
    config.assetsDir = dir.string();
    test::World w(config);
    EXPECT_EQ(lines("deep.json: template 'Deep' nests deeper than 256 levels; left out"), 1u);
    EXPECT_EQ(w.engine().templates().find("Deep"), nullptr);
    EXPECT_NE(w.engine().templates().find("Fine"), nullptr);

    // The same limit for scene objects: the deep value sits in a field of one component, and the
    // whole object is left out, not just the field, while "ok" before it is made.
    LoadResult r = loadSceneText(w.scene(), R"({"objects": [{"name": "ok"}, {"name": "deep", "components": [{"type": "Castle", "fracture": )" +
                                                nested(100000) + "}]}]}",
                                 "scene.json");
    EXPECT_TRUE(reported(r, "scene.json: object 'deep': nests deeper than 256 levels; left out"));
    EXPECT_NE(w.scene().find("ok"), nullptr);
    EXPECT_EQ(w.scene().find("deep"), nullptr);
    EXPECT_FALSE(w.engine().templates().addFromJson("Deep", nested(100000)));
}

// The reproducer: a template holding two copies of itself doubled 64 times
// over and never reached the first frame.
TEST(LoadLimits, TemplateThatContainsItselfAtAnyDepthIsCutWhereItRepeats) {
    test::World w;
    LoadResult r = loadSceneText(w.scene(), R"({"templates": {
        "Twice": {"name": "Twice", "children": [{"template": "Twice"}, {"template": "Twice"}]},
        "A": {"name": "A", "children": [{"name": "hold", "children": [{"template": "B"}]}]},
        "B": {"name": "B", "children": [{"template": "A"}]}},
      "objects": [{"template": "Twice"}, {"template": "A"}]})",
                                 "loop.json");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(reported(r, "loop.json: object 'Twice's child', field 'template': template 'Twice' contains itself ('Twice' > 'Twice')"));
    EXPECT_TRUE(reported(r, "template 'A' contains itself ('A' > 'B' > 'A')"));
    // The outermost copy is kept and the entry that would repeat is dropped: Twice loses both
    // children and counts 1, while A, hold and B stay and B's child A is cut.
    EXPECT_EQ(w.scene().objectCount(), 1u + 3u);  // Twice; A, hold, B
}

// Without a loop, a few templates that each hold ten of the next still make
// millions of objects: one spawn stops at its cap, and says so.
TEST(LoadLimits, SpawnThatWouldMakeTooManyObjectsStopsAtTheCap) {
    test::World w;
    // The tail of a template's text after its name: ten children, each a copy of the placeholder
    // X, and the brackets that close it.
    const std::string ten = R"(, "children": [{"template": "X"}, {"template": "X"}, {"template": "X"}, {"template": "X"},
        {"template": "X"}, {"template": "X"}, {"template": "X"}, {"template": "X"}, {"template": "X"}, {"template": "X"}]})";
    std::string templates = R"("L6": {"name": "L6"})";
    // Each level holds ten of the next, so a whole L1 would be 1 + 10 + 100 + 1000 + 10000 +
    // 100000 = 111111 objects, well over the cap of 25000.
    for (int i = 5; i >= 1; --i) {
        std::string body = ten;
        // Swaps X for the next level's name, for i = 5 "L6". The loop ends because the new name
        // holds no "X" to be found again.
        for (size_t p; (p = body.find("\"X\"")) != std::string::npos;) body.replace(p, 3, "\"L" + std::to_string(i + 1) + "\"");
        templates += ", \"L" + std::to_string(i) + "\": {\"name\": \"L" + std::to_string(i) + "\"" + body;
    }
    LoadResult r = loadSceneText(w.scene(), "{\"templates\": {" + templates + "}, \"objects\": []}", "army.json");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    const Template* big = w.engine().templates().find("L1");
    ASSERT_NE(big, nullptr);
    log::clearCapture();
    GameObject* root = w.scene().spawn(*big, {}, Quat::identity());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(w.scene().objectCount(), 25000u);
    EXPECT_EQ(lines("army.json: template 'L1' makes more than 25000 objects; the rest are left out"), 1u);
    w.step();  // the game goes on
    // The scene's own cap: spawns fill it, then stop making copies.
    for (int i = 0; i < 10; ++i) w.scene().spawn(*big, {}, Quat::identity());
    // The first spawn and nine of these ten fill the scene: 10 * 25000 = 250000. The tenth finds
    // it full and adds nothing.
    EXPECT_EQ(w.scene().objectCount(), 250000u);
    EXPECT_EQ(w.scene().spawn(*big, {}, Quat::identity()), nullptr);
    // Two spawns were refused, the last of the loop and the one just above, yet the line appears
    // once; otherwise a game that keeps spawning would flood the log.
    EXPECT_EQ(lines("army.json: the scene holds 250000 objects; no copy of template 'L1' is made"), 1u);
}

// Errors in library templates were found only when a battle first spawned them.
TEST(LoadLimits, LibraryTemplatesAreCheckedAtStartAndNotReportedAgainOnSpawn) {
    const fs::path dir = fs::path(test::World::tempDir()) / "bad-library";
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "templates" / "units.json") << R"({"templates": {
        "Odd unit": {"name": "Odd unit", "components": [
            {"type": "MeshRenderer", "mesh": "dragon"},
            {"type": "ParticleEffect", "kind": "confetti"},
            {"type": "Castle", "lives": -5}]},
        "Bad button": {"name": "Bad button", "components": [{"type": "UiRect"},
            {"type": "Button", "onClick": [{"target": "Bad button", "component": "Button", "op": "explode"},
                                           {"target": "Manager", "component": "Manager", "op": "Play"}]}]},
        "Loop": {"name": "Loop", "children": [{"name": "x", "children": [{"template": "Loop"}]}]}}})";
    // A description that is no object costs that one sprite, so "frame" beside it is still known;
    // "sounds" is a list where a map belongs and is reported as a whole.
    std::ofstream(dir / "resources.json") << R"({"sprites": {"rounded": 7, "frame": {}}, "sounds": []})";
    EngineConfig config;
    config.assetsDir = dir.string();
    // The lines checked below, up to the spawns, are written while this World is made.
    test::World w(config);
    EXPECT_EQ(lines("resources.json: sprites 'rounded': expected a description object; skipped"), 1u);
    EXPECT_EQ(lines("resources.json: \"sounds\" must map names to descriptions"), 1u);
    EXPECT_TRUE(w.engine().templates().hasSprite("frame"));
    EXPECT_FALSE(w.engine().templates().hasSprite("rounded"));
    const std::string file = (dir / "templates" / "units.json").string();
    EXPECT_EQ(lines(file + ": object 'Odd unit', MeshRenderer, field 'mesh': no mesh named 'dragon'"), 1u);
    EXPECT_EQ(lines(file + ": object 'Odd unit', ParticleEffect, field 'kind': no effect kind 'confetti'"), 1u);
    EXPECT_EQ(lines(file + ": object 'Odd unit', Castle, field 'lives': -5 is out of range"), 1u);
    EXPECT_EQ(lines("object 'Bad button', Button, field 'onClick[0]': Button has no operation 'explode'"), 1u);
    EXPECT_EQ(lines("template 'Loop' contains itself ('Loop' > 'Loop')"), 1u);
    // The scene object "Manager" is not known to the library: not a problem there.
    EXPECT_EQ(lines("Manager"), 0u);
    // Three of this template's fields are bad. Two spawns are tried because the first copy of a
    // template and the later ones are made in different ways; neither may log anything.
    const size_t before = log::captured().size();
    w.scene().spawn(*w.engine().templates().find("Odd unit"), {}, Quat::identity());
    w.scene().spawn(*w.engine().templates().find("Odd unit"), {}, Quat::identity());
    EXPECT_EQ(log::captured().size(), before);
    w.step();
}

TEST(LoadLimits, TemplateFileWithANumberBeyondADoubleIsSkippedAndTheRestLoads) {
    const fs::path dir = fs::path(test::World::tempDir()) / "overflow-library";
    fs::create_directories(dir / "templates");
    // -2e308 is past the largest double, about 1.8e308, so parsing itself fails and the whole file
    // goes, unlike 1e300, which can be read and is refused for its one field.
    std::ofstream(dir / "templates" / "a_far.json") << R"({"templates": {"Far": {"name": "Far", "position": [-2e308, 0, 0]}}})";
    std::ofstream(dir / "templates" / "b_near.json") << R"({"templates": {"Near": {"name": "Near"}}})";
    EngineConfig config;
    config.assetsDir = dir.string();
    test::World w(config);
    EXPECT_EQ(lines((dir / "templates" / "a_far.json").string() + ": not valid JSON"), 1u);
    EXPECT_EQ(w.engine().templates().find("Far"), nullptr);
    EXPECT_NE(w.engine().templates().find("Near"), nullptr);
}

TEST(LoadLimits, UnknownNamesInASceneAreReportedAtLoad) {
    test::World w;
    // The first onClick entry is right; each of the other three has one mistake: an unknown
    // operation, a component the target does not have, an unknown argType.
    LoadResult r = loadSceneText(w.scene(), R"({"objects": [
        {"name": "Manager", "components": [{"type": "Manager"}]},
        {"name": "Play", "components": [{"type": "UiRect"}, {"type": "Button", "onClick": [
            {"target": "Manager", "component": "Manager", "op": "Play"},
            {"target": "Manager", "component": "Manager", "op": "Plya"},
            {"target": "Manager", "component": "Wizard", "op": "Play"},
            {"target": "Manager", "component": "Manager", "op": "Play", "argType": "float"}]}]}]})",
                                 "hud.json");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(reported(r, "hud.json: object 'Play', Button, field 'onClick[1]': Manager has no operation 'Plya'"));
    EXPECT_TRUE(reported(r, "field 'onClick[2]': 'Manager' has no Wizard"));
    EXPECT_TRUE(reported(r, "field 'onClick[3]': unknown argType 'float'"));
    EXPECT_EQ(r.errors.size(), 3u);
}

TEST(LoadLimits, TwoObjectsOfANameThatIsFoundByNameGetOneWarning) {
    test::World w;
    // Two objects named Mission OK are referred to twice by one button, and the warning must still
    // come once, not once per reference.
    LoadResult r = loadSceneText(w.scene(), R"({"objects": [
        {"name": "Mission OK"}, {"name": "Mission OK"}, {"name": "Manager"}, {"name": "Manager"},
        {"name": "Panel", "components": [{"type": "UiRect"}, {"type": "Button", "onClick": [
            {"target": "Mission OK", "component": "UiRect", "op": "x"}, {"target": "Mission OK", "component": "UiRect", "op": "y"}]}]}]})",
                                 "menu.json");
    EXPECT_EQ(lines("menu.json: more than one object is named 'Mission OK'; references to it take the first"), 1u);
    EXPECT_NE(w.scene().find("Manager"), nullptr);
    // Looks the name up a second time: the count of 1 below shows that repeated lookups do not
    // repeat the warning.
    EXPECT_NE(w.scene().find("Manager"), nullptr);
    EXPECT_EQ(lines("2 active objects are named 'Manager'; finding it by name gives the first"), 1u);
    (void)r;
}

}  // namespace
}  // namespace bf
