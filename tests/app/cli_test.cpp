// The bannerfall binary from outside: flags, scripted input and the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "app/report.h"
#include "app/script.h"
#include "battle/castle.h"
#include "platform/engine/loader.h"
#include "platform/ui/text.h"
#include "tests/support/world.h"

namespace bf {
namespace {

struct RunResult {
    // The exit status, or -1 when the pipe could not be opened or the command did not exit
    // normally.
    int code;
    std::string out;  // stdout and stderr
};

// Blocks until the game ends, so each set of arguments has to make it stop by itself.
RunResult runGame(const std::string& args) {
    // The string goes through the shell: arguments with spaces or special characters need quoting
    // by the caller, and the redirection puts error messages into the same text.
    std::string cmd = std::string(BF_BINARY) + " " + args + " 2>&1";
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string writeFile(const std::string& name, const std::string& text) {
    std::string path = test::World::tempDir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game is started with its path.
    std::ofstream(path) << text;
    return path;
}

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, a missing, empty or broken file gives a discarded value, for which
    // is_object() is false; callers test that first.
    return nlohmann::json::parse(ss.str(), nullptr, false);
}

// Each case needs exit code 2 and a fragment of the message, so a refusal for some other reason
// does not pass. The frame limits keep a run short if a bad flag were accepted. The large seed is
// 2 to the power of 64, one more than an unsigned 64-bit integer holds.
TEST(CommandLine, BadFlagsAndFilesGetOneLineAndExit2) {
    struct Case {
        std::string args, expected;
    } cases[] = {
        {"--bogus", "bogus"},
        {"--headless --frames -3", "frames"},
        {"--headless --frames 3 --seconds 2", "excludes"},
        {"--headless --input /nonexistent/script.json", "script.json"},
        {"--headless --scene 77 --frames 1", "no scene with build index 77"},
        // NaN passes every comparison-based range check: it hung the run loop.
        {"--headless --seconds nan", "not a finite number"},
        {"--headless --seconds inf", "not a finite number"},
        {"--headless --frames 2 --fixed-dt nan", "not a finite number"},
        {"--headless --frames 2 --fixed-dt -inf", "not a finite number"},
        {"--headless --frames 2 --scene nan", "scene"},
        {"--headless --frames 2 --width inf", "width"},
        {"--headless --frames 2 --assets /nonexistent/assets", "assets"},
        {"--headless --frames 2 --assets " + test::World::tempDir(), "no scenes are listed in"},
        {"--headless --frames 2 --seed -1", "not a whole number from 0"},
        {"--headless --frames 2 --seed 18446744073709551616", "not a whole number from 0"},
        {"--headless --frames 1 --input " + writeFile("bad.json", "{\"events\": [{\"type\": \"jump\", \"at\": 1}]}"),
         "event 0 unknown type \"jump\""},
    };
    for (auto& c : cases) {
        RunResult r = runGame(c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
    }
}

// Both flags must end the run with 0 without a scene or a frame limit being given.
TEST(CommandLine, HelpAndVersion) {
    RunResult h = runGame("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("--headless"), std::string::npos);
    RunResult v = runGame("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("bannerfall"), std::string::npos);
}

TEST(CommandLine, HeadlessRunWritesTheReport) {
    std::string report = test::World::tempDir() + "/report.json";
    std::string prefs = test::World::tempDir() + "/cli-prefs.db";
    // The preferences go to a file in the test's temporary folder. The values given here are the
    // ones the report must repeat below.
    RunResult r = runGame("--headless --scene 3 --frames 30 --fixed-dt 0.02 --seed 4 --prefs " + prefs + " --report " + report);
    ASSERT_EQ(r.code, 0) << r.out;
    nlohmann::json j = readJson(report);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["scene"], 3);
    EXPECT_EQ(j["frames"], 30);
    // 30 frames of 0.02 s are 0.6 s of game time, whatever the run took in real time.
    EXPECT_NEAR(j["seconds"].get<double>(), 0.6, 1e-6);
    EXPECT_TRUE(j["tags"].is_object());
    EXPECT_TRUE(j["values"].is_object());
    EXPECT_TRUE(j["log"].is_array());
}

// A log line with bytes that are not UTF-8 (here a damaged scene in an
// assets folder whose name has them) made the report writer throw and leave
// an empty file. Also shows --assets reading another folder.
TEST(CommandLine, ReportStaysValidJsonWhateverTheLogHolds) {
    namespace fs = std::filesystem;
    // The bytes FF and FE occur nowhere in valid UTF-8, so a message that quotes this path cannot
    // be written to JSON unchanged.
    const fs::path assets = fs::path(test::World::tempDir()) / "mod-\xff\xfe";
    fs::create_directories(assets / "scenes");
    // Maps build index 3, the one given to --scene, to the damaged level.
    std::ofstream(assets / "scenes" / "scenes.json") << R"({"scenes": {"3": "level.json"}})";
    // The unknown key is meant to produce a log line but not to stop the run, which still has to
    // exit with 0.
    std::ofstream(assets / "scenes" / "level.json") << R"({"objects": [{"name": "Modded", "bogus": 1}]})";
    std::string report = test::World::tempDir() + "/report-utf8.json";
    // The single quotes make the shell pass the folder's odd bytes on unchanged as one argument.
    RunResult r = runGame("--headless --scene 3 --frames 5 --assets '" + assets.string() + "' --report " + report);
    ASSERT_EQ(r.code, 0) << r.out;
    nlohmann::json j = readJson(report);
    ASSERT_TRUE(j.is_object()) << "the report is not valid JSON";
    bool replaced = false;
    for (const auto& line : j["log"]) {
        const std::string text = line.get<std::string>();
        // EF BF BD is the UTF-8 form of the replacement character U+FFFD. Both finds must succeed
        // on the same line, so that it is known to be the message about the damaged scene.
        replaced = replaced || (text.find("\xef\xbf\xbd") != std::string::npos && text.find("'bogus'") != std::string::npos);
    }
    EXPECT_TRUE(replaced) << j["log"].dump();
}

// Checks the same rule inside the process, for the two writers: fieldsToJson for one component and
// reportText for the whole run.
TEST(Report, TextsWithBytesThatAreNotUtf8StayJson) {
    test::World w;
    GameObject* keep = w.object("Keep \xff", {0, 0, 0});
    // The tag and the Castle component make this object the castle that the report lists first.
    keep->setTag("Enemy Castle");
    keep->add<Castle>();
    Text* label = w.object("Label")->add<Text>();
    label->text = "gold \xfe\xff";
    w.wake(keep);
    w.step();
    nlohmann::json fields = nlohmann::json::parse(fieldsToJson(*label), nullptr, false);
    ASSERT_FALSE(fields.is_discarded());
    // Each bad byte becomes its own replacement character, so two bytes give two.
    EXPECT_EQ(fields["text"], "gold \xef\xbf\xbd\xef\xbf\xbd");
    nlohmann::json report = nlohmann::json::parse(reportText(runReport(w.engine(), 1, 0.02)), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["castles"][0]["name"], "Keep \xef\xbf\xbd");
}

// Tests the parser alone, with no world. The cases cover missing fields, wrong types, events out
// of time order, and numbers beyond the type or limit they are meant for: a count of 1e30 fails
// the range check, while 11 is an ordinary integer above the limit of 10.
TEST(Script, RejectsBadEventsWithTheirIndex) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {"[]", "needs an \"events\" list"},
        {"{\"events\": [{\"at\": 1}]}", "event 0 lacks \"type\""},
        {"{\"events\": [{\"type\": \"press\", \"at\": 1, \"button\": \"left\"}]}", "unknown button"},
        {"{\"events\": [{\"type\": \"pointer\", \"at\": 1, \"x\": 3}]}", "lacks \"y\""},
        {"{\"events\": [{\"type\": \"key_down\", \"at\": 2, \"key\": \"x\"}, {\"type\": \"key_up\", \"at\": 1, \"key\": \"x\"}]}",
         "event 1 comes before"},
        {"{\"events\": [{\"type\": \"call\", \"at\": 1, \"object\": \"M\", \"component\": \"C\", \"op\": \"o\", \"arg\": 1.5}]}",
         "\"arg\" must be"},
        {"{\"events\": [{\"type\": \"click_ui\", \"frame\": 2.5, \"name\": \"Play\"}]}", "whole number"},
        // Numbers too large for the integers they become.
        {"{\"events\": [{\"type\": \"click_ui\", \"frame\": 1e300, \"name\": \"Play\"}]}", "\"frame\" is not a number from"},
        {"{\"events\": [{\"type\": \"touch\", \"at\": 1, \"count\": 1e30}]}", "\"count\" is not a number from"},
        {"{\"events\": [{\"type\": \"touch\", \"at\": 1, \"count\": 11}]}", "\"count\" is not a whole number from 0 to 10"},
        {"{\"events\": [{\"type\": \"scroll\", \"at\": 1e300, \"notches\": 1}]}", "\"at\" is not a number from"},
        {"{\"events\": [{\"type\": \"pointer\", \"at\": 1, \"x\": -1e300, \"y\": 0}]}", "\"x\" is not a number from"},
        {"{\"events\": [{\"type\": \"call\", \"at\": 1, \"object\": \"M\", \"component\": \"C\", \"op\": \"o\", \"arg\": 5000000000}]}",
         "too large"},
        {"{\"events\": [{\"type\": \"load_scene\", \"at\": 1}]}", "lacks \"index\""},
        {"{\"events\": [{\"type\": \"load_scene\", \"at\": 1, \"index\": 3.5}]}", "is not a build index"},
        {"{\"events\": [{\"type\": \"load_scene\", \"at\": 1, \"index\": -1}]}", "is not a build index"},
    };
    for (auto& c : cases) {
        // A new script for each case, so nothing is left over from the one before.
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.parse(c.json, "s.json", error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " -> " << error;
    }
}

// Plays the script without stepping the world: beginFrame opens an input frame, then apply
// delivers the events whose frame number matches its second argument.
TEST(Script, ClickPressesThenReleasesNextFrame) {
    test::World w;
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse(R"({"events": [{"type": "pointer", "frame": 0, "x": 10, "y": 20},
                                       {"type": "press", "frame": 1, "button": "secondary"},
                                       {"type": "release", "frame": 2, "button": "secondary"}]})",
                        "s.json", error))
        << error;
    Input& in = w.engine().input();
    in.beginFrame();
    s.apply(w.engine(), 0, 0);
    EXPECT_EQ(in.pointer().x, 10);
    in.beginFrame();
    s.apply(w.engine(), 1, 0);
    EXPECT_TRUE(in.buttonPressed(PointerButton::Secondary));
    // A new input frame separates the press from the release, so each is checked in the frame it
    // belongs to.
    in.beginFrame();
    s.apply(w.engine(), 2, 0);
    EXPECT_TRUE(in.buttonReleased(PointerButton::Secondary));
    // True once the last event has been delivered.
    EXPECT_TRUE(s.finished());
}

// In each round the events are applied first and the world is stepped after, as a scene change
// asked for during a frame shows only when that frame has ended.
TEST(Script, LoadSceneTakesEffectAtTheEndOfItsFrame) {
    test::World w;
    // Starts from a known scene, so the first check proves that frame 0 changed nothing.
    ASSERT_TRUE(w.engine().loadSceneNow(3));
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse(R"({"events": [{"type": "load_scene", "frame": 1, "index": 4},
                                       {"type": "load_scene", "frame": 2, "index": 999}]})",
                        "s.json", error))
        << error;
    s.apply(w.engine(), 0, 0);
    w.step();
    EXPECT_EQ(w.engine().currentSceneIndex(), 3);
    s.apply(w.engine(), 1, 0);
    w.step();
    EXPECT_EQ(w.engine().currentSceneIndex(), 4);
    // An index with no scene is the engine's logged error; the level goes on.
    s.apply(w.engine(), 2, 0);
    w.step();
    // The failed load leaves scene 4 current, and its event still counts as delivered.
    EXPECT_EQ(w.engine().currentSceneIndex(), 4);
    EXPECT_TRUE(s.finished());
}

}  // namespace
}  // namespace bf
