// The bannerfall binary from outside: flags, scripted input and the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "app/script.h"
#include "tests/support/world.h"

namespace bf {
namespace {

struct RunResult {
    int code;
    std::string out;  // stdout and stderr
};

RunResult runGame(const std::string& args) {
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
    std::ofstream(path) << text;
    return path;
}

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
}

TEST(CommandLine, BadFlagsAndFilesGetOneLineAndExit2) {
    struct Case {
        std::string args, expected;
    } cases[] = {
        {"--bogus", "bogus"},
        {"--headless --frames -3", "frames"},
        {"--headless --frames 3 --seconds 2", "excludes"},
        {"--headless --input /nonexistent/script.json", "script.json"},
        {"--headless --scene 77 --frames 1", "no scene with build index 77"},
        {"--headless --frames 1 --input " + writeFile("bad.json", "{\"events\": [{\"type\": \"jump\", \"at\": 1}]}"),
         "event 0 unknown type \"jump\""},
    };
    for (auto& c : cases) {
        RunResult r = runGame(c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
    }
}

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
    RunResult r = runGame("--headless --scene 3 --frames 30 --fixed-dt 0.02 --seed 4 --prefs " + prefs + " --report " + report);
    ASSERT_EQ(r.code, 0) << r.out;
    nlohmann::json j = readJson(report);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["scene"], 3);
    EXPECT_EQ(j["frames"], 30);
    EXPECT_NEAR(j["seconds"].get<double>(), 0.6, 1e-6);
    EXPECT_TRUE(j["tags"].is_object());
    EXPECT_TRUE(j["values"].is_object());
    EXPECT_TRUE(j["log"].is_array());
}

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
    };
    for (auto& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.parse(c.json, "s.json", error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " -> " << error;
    }
}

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
    in.beginFrame();
    s.apply(w.engine(), 2, 0);
    EXPECT_TRUE(in.buttonReleased(PointerButton::Secondary));
    EXPECT_TRUE(s.finished());
}

}  // namespace
}  // namespace bf
