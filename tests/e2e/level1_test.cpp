// Level 1 played from outside, headless, with scripted input: a deployment
// that wins, and a surrender.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "platform/engine/preferences.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Starts the game program as a separate process and judges it from what it leaves behind: exit
// code, printed output, JSON report and stored preferences. A test builds a list of timed events,
// and play() writes it to disk, runs the program on scene 3 and gathers the results into an
// Outcome. The tests check the exit code first, since the report means little after a failed run.
// State passes from one run to another only through the preferences path given in the arguments.
struct Outcome {
    int code = -1;
    std::string output;
    nlohmann::json report;
};

// The name keys both the script and the report in the shared temporary directory, so two runs
// whose results are compared need different names.
Outcome play(const std::string& name, const std::string& script, const std::string& args) {
    std::string dir = test::World::tempDir();
    std::string input = dir + "/" + name + ".json", report = dir + "/" + name + "-report.json";
    std::ofstream(input) << script;
    std::string cmd = std::string(BF_BINARY) + " --headless --scene 3 --input " + input + " --report " + report +
                      " " + args + " 2>&1";
    Outcome o;
    // If the process cannot be started or is ended by a signal, the code stays or becomes -1,
    // which no test accepts. Reading to the end before pclose keeps the child from blocking on a
    // full pipe.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
        int status = pclose(p);
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream in(report);
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, a missing or broken report parses to a discarded value. is_object() and
    // contains() are false for it, so the test can fail with the program's output as its message.
    o.report = nlohmann::json::parse(ss.str(), nullptr, false);
    return o;
}

bool shown(const nlohmann::json& report, const std::string& name) {
    if (!report.contains("shown")) return false;
    for (auto& s : report["shown"])
        if (s == name) return true;
    return false;
}

// A column of soldiers placed in front of the player's castle, then Play.
std::string deployment() {
    // Field clicks run from 1.1 to 2.0 s and Play follows at 2.5 s. Integer division makes rows of
    // five: i = 7 gives column 2, row 1, so x = -4.4 and z = -22.
    nlohmann::json events = nlohmann::json::array();
    double t = 1.0;
    events.push_back({{"at", 0.8}, {"type", "click_ui"}, {"name", "Mission OK"}});
    events.push_back({{"at", t}, {"type", "click_ui"}, {"name", "0"}});
    for (int i = 0; i < 10; ++i) {
        t += 0.1;
        events.push_back({{"at", t}, {"type", "click_world"}, {"x", -8.0 + 1.8 * (i % 5)}, {"y", 0},
                          {"z", -24.0 + 2.0 * (i / 5)}});
    }
    events.push_back({{"at", t + 0.5}, {"type", "click_ui"}, {"name", "Play"}});
    return nlohmann::json{{"events", events}}.dump();
}

TEST(LevelOne, ADeploymentWinsAndOpensLevelTwo) {
    std::string prefs = test::World::tempDir() + "/level1-win.db";
    Outcome o = play("win", deployment(), "--seconds 240 --fixed-dt 0.05 --seed 3 --prefs " + prefs);
    ASSERT_EQ(o.code, 0) << o.output;
    ASSERT_TRUE(o.report.is_object()) << o.output;
    EXPECT_TRUE(shown(o.report, "Victory panel")) << o.report.dump(1);
    EXPECT_FALSE(shown(o.report, "Game over panel"));
    EXPECT_GE(o.report["spawned"].value("Knight soldier", 0), 10);
    // Opened only after the process has ended, so this reads what the run really stored.
    Preferences stored(prefs);
    EXPECT_EQ(stored.getInt("LevelOpen"), 2);
}

TEST(LevelOne, TheReportCarriesTheStateHashEverySecondAndRunsRepeat) {
    const std::string args = "--seconds 12 --seed 5 --prefs " + test::World::tempDir() + "/level1-hash.db";
    Outcome a = play("hash-a", deployment(), args), b = play("hash-b", deployment(), args);
    ASSERT_EQ(a.code, 0) << a.output;
    ASSERT_EQ(b.code, 0) << b.output;
    const auto& series = a.report["state_hashes"];
    ASSERT_TRUE(series.is_array());
    // Seconds 0 to 11 of game time; the deployment pause still counts as game time.
    ASSERT_GE(series.size(), 12u);
    // Neighbouring entries must be exactly one second apart, which rules out gaps and repeats.
    for (size_t i = 1; i < series.size(); ++i) EXPECT_EQ(series[i]["second"], series[i - 1]["second"].get<long>() + 1);
    EXPECT_EQ(a.report["state_hashes"], b.report["state_hashes"]);
    EXPECT_EQ(a.report["state_hash"], b.report["state_hash"]);
    // A hash that never changed would pass the equality checks above, so the first and last must
    // differ.
    EXPECT_NE(series.front()["hash"], series.back()["hash"]);
}

TEST(LevelOne, SurrenderShowsTheGameOverPanelAtOnce) {
    std::string prefs = test::World::tempDir() + "/level1-surrender.db";
    // Surrender is offered once the battle runs; the deployment comes first.
    nlohmann::json d = nlohmann::json::parse(deployment());
    double last = d["events"].back()["at"];
    d["events"].push_back({{"at", last + 1.0}, {"type", "click_ui"}, {"name", "Surrender"}});
    // Play is at 2.5 s, the surrender at 3.5 s and the end at 3.7 s, which leaves the panel 0.2 s
    // to appear.
    Outcome o = play("surrender", d.dump(), "--seconds " + std::to_string(last + 1.2) + " --prefs " + prefs);
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_TRUE(shown(o.report, "Game over panel")) << o.report.dump(1);
    EXPECT_EQ(o.report["time_scale"], 0);
    Preferences stored(prefs);
    EXPECT_EQ(stored.getInt("LevelOpen"), 0);
}

// Choices made on the settings menu of a headless run are held by the
// headless backend and reported; the next run starts with them.
TEST(LevelOne, SettingsChosenInTheMenuAreReportedAndRemembered) {
    std::string prefs = test::World::tempDir() + "/level1-settings.db";
    // Choices kept from an earlier run would otherwise decide the starting settings.
    std::remove(prefs.c_str());
    auto op = [](double at, const char* name, int arg) {
        return nlohmann::json{{"at", at}, {"type", "call"}, {"object", "Settings menu"}, {"component", "Settings"},
                              {"op", name}, {"arg", arg}};
    };
    nlohmann::json events = nlohmann::json::array();
    events.push_back({{"at", 0.8}, {"type", "click_ui"}, {"name", "Mission OK"}});
    events.push_back({{"at", 1.5}, {"type", "click_ui"}, {"name", "Settings"}});
    events.push_back(op(1.6, "SetQuality", 0));
    events.push_back(op(1.7, "TextureQuality", 2));
    events.push_back(op(1.8, "SetShadowCascades", 2));
    Outcome o = play("settings", nlohmann::json{{"events", events}}.dump(), "--seconds 2 --prefs " + prefs);
    ASSERT_EQ(o.code, 0) << o.output;
    ASSERT_TRUE(o.report.contains("settings")) << o.report.dump(1);
    const nlohmann::json& s = o.report["settings"];
    EXPECT_EQ(s["quality_name"], "Low");
    EXPECT_EQ(s["texture_mip_limit"], 2);
    // The argument is an option, not the count: 2 is reported as 4 cascades.
    EXPECT_EQ(s["shadow_cascades"], 4);
    EXPECT_EQ(s["anti_aliasing"], 4) << "the choice seeded from High stays in force over Low";
    EXPECT_EQ(o.report["time_scale"], 0.0) << "the open menu pauses the battle";
    EXPECT_TRUE(shown(o.report, "Settings menu content"));

    // With no events, these values can only come from the preferences shared with the first run.
    Outcome next = play("settings-next", R"({"events": []})", "--seconds 0.5 --prefs " + prefs);
    ASSERT_EQ(next.code, 0) << next.output;
    EXPECT_EQ(next.report["settings"]["texture_mip_limit"], 2);
    EXPECT_EQ(next.report["settings"]["shadow_cascades"], 4);
    EXPECT_EQ(next.report["settings"]["quality_name"], "Low");
}

}  // namespace
}  // namespace bf
