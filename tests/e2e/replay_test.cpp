// Replays from outside: a battle recorded headless and in the window plays
// back to the same state and the same report; the camera is not part of a
// battle; damaged replays are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "platform/engine/preferences.h"
#include "tests/support/world.h"

namespace bf {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Records battles by running the game program as a child process, plays them back in further
// processes, and compares reports, state hashes and printed messages. Each test writes an event
// script into its own directory, passes it to run(), and reads the JSON files the program leaves
// there. Recordings come either from --record or from the result of a finished battle. Most
// playbacks get a preferences file of their own, so saved progress from the recording run cannot
// influence them. The windowed tests skip themselves when there is no window support or no
// display.
struct Outcome {
    int code = -1;
    std::string output;
};

// Error output is merged into the captured text, because the tests search it for the replay
// messages and in one case count its lines. The code is -1 if the process did not start or did not
// exit normally.
Outcome run(const std::string& args) {
    Outcome r;
    std::string cmd = std::string(BF_BINARY) + " " + args + " 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

// A missing or malformed file gives a discarded value instead of an exception, so callers test
// is_object() where they need a clear failure.
json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str(), nullptr, false);
}

// Soldiers in front of the castle, Play; then, if asked, the camera driven
// hard during the battle (keys, wheel, a middle-button turn).
std::string deployment(bool moveCamera, double surrenderAt = 0) {
    // The eight field clicks fall at 1.1 to 1.8 s in rows of four, and Play at 2.3 s. For i = 5
    // the column is 1 and the row 1, so x = -6.2 and z = -22. The loss count in the result test
    // relies on there being eight.
    json e = json::array();
    e.push_back({{"at", 0.8}, {"type", "click_ui"}, {"name", "Mission OK"}});
    e.push_back({{"at", 1.0}, {"type", "click_ui"}, {"name", "0"}});
    double t = 1.0;
    for (int i = 0; i < 8; ++i) {
        t += 0.1;
        e.push_back({{"at", t}, {"type", "click_world"}, {"x", -8.0 + 1.8 * (i % 4)}, {"y", 0}, {"z", -24.0 + 2.0 * (i / 4)}});
    }
    e.push_back({{"at", t + 0.5}, {"type", "click_ui"}, {"name", "Play"}});
    // These events begin at 4.0 s, after the last placement, so they cannot shift where the
    // soldiers are put. The pointer is set before the middle button goes down, which gives the
    // turn a fixed start: 160 across and 80 down. The "a" key is held throughout it, so both kinds
    // of movement overlap.
    if (moveCamera) {
        e.push_back({{"at", 4.0}, {"type", "key_down"}, {"key", "w"}});
        e.push_back({{"at", 5.0}, {"type", "key_up"}, {"key", "w"}});
        e.push_back({{"at", 5.5}, {"type", "scroll"}, {"notches", 3}});
        e.push_back({{"at", 6.0}, {"type", "key_down"}, {"key", "a"}});
        e.push_back({{"at", 6.0}, {"type", "pointer"}, {"x", 600}, {"y", 300}});
        e.push_back({{"at", 6.1}, {"type", "press"}, {"button", "middle"}});
        e.push_back({{"at", 6.3}, {"type", "pointer"}, {"x", 760}, {"y", 380}});
        e.push_back({{"at", 6.5}, {"type", "release"}, {"button", "middle"}});
        e.push_back({{"at", 7.0}, {"type", "key_up"}, {"key", "a"}});
    }
    // Zero means no surrender. The event calls the operation on the Manager directly, so it does
    // not depend on a button being visible.
    if (surrenderAt > 0)
        e.push_back({{"at", surrenderAt}, {"type", "call"}, {"object", "Manager"}, {"component", "Manager"}, {"op", "surrender"}});
    return json{{"events", e}}.dump();
}

// The directory carries the running test's name, so tests do not share files. It is emptied before
// each test because leftovers would count too: the result test expects exactly one saved replay.
struct ReplayRuns : ::testing::Test {
    std::string dir = test::World::tempDir() + "/replays-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The temporary stream closes at the end of its statement, so the script is complete on disk
    // before the path is handed to a run.
    std::string script(const std::string& name, const std::string& text) {
        std::string p = dir + "/" + name + ".json";
        std::ofstream(p) << text;
        return p;
    }
};

// Timings in the log (the navigation bake) differ from run to run.
json withoutTimings(json report) {
    // Works on a copy, so the caller's report keeps its full log. A line containing " ms" is
    // dropped whole, and the order of the remaining lines still matters in the comparison.
    json log = json::array();
    for (const auto& l : report["log"])
        if (l.get<std::string>().find(" ms") == std::string::npos) log.push_back(l);
    report["log"] = log;
    return report;
}

TEST_F(ReplayRuns, AHeadlessReplayGivesTheSameReport) {
    const std::string in = script("play", deployment(true, 14));
    Outcome a = run("--headless --scene 3 --seconds 20 --seed 4 --input " + in + " --prefs " + dir + "/a.db --report " + dir +
                "/a.json --record " + dir + "/a.replay");
    ASSERT_EQ(a.code, 0) << a.output;
    // Scene, seed and input are not given here: the playback has to take them from the recording.
    Outcome b = run("--headless --replay " + dir + "/a.replay --prefs " + dir + "/b.db --report " + dir + "/b.json");
    ASSERT_EQ(b.code, 0) << b.output;
    // One check a second of steps, and one at the result (the surrender).
    EXPECT_NE(b.output.find("replay verified, 21 state checks agree"), std::string::npos) << b.output;
    json ra = readJson(dir + "/a.json"), rb = readJson(dir + "/b.json");
    ASSERT_TRUE(ra.is_object() && rb.is_object());
    EXPECT_TRUE(ra["shown"].dump().find("Game over panel") != std::string::npos);  // the scripted surrender
    EXPECT_EQ(withoutTimings(ra), withoutTimings(rb));
}

TEST_F(ReplayRuns, MovingTheCameraChangesNothingInTheBattle) {
    // Both runs share every argument except script and report name, so a difference in the hashes
    // could only come from the camera events.
    std::string args = "--headless --scene 3 --seconds 30 --seed 2 --prefs " + dir + "/p.db";
    ASSERT_EQ(run(args + " --input " + script("still", deployment(false)) + " --report " + dir + "/still.json").code, 0);
    ASSERT_EQ(run(args + " --input " + script("moving", deployment(true)) + " --report " + dir + "/moving.json").code, 0);
    json still = readJson(dir + "/still.json"), moving = readJson(dir + "/moving.json");
    // Two empty series would also be equal, so a full 30 seconds of hashes is required first.
    ASSERT_GE(still["state_hashes"].size(), 30u);
    EXPECT_EQ(still["state_hashes"], moving["state_hashes"]);
}

TEST_F(ReplayRuns, TheResultSavesAReplayThatVerifiesAndADifferenceIsNamedOnce) {
    // No --record is given: the replay examined below is the one the game saves by itself when the
    // battle is decided.
    Outcome a = run("--headless --scene 3 --seconds 240 --fixed-dt 0.05 --seed 3 --input " + script("win", deployment(true)) +
                " --prefs " + dir + "/p.db --report " + dir + "/a.json");
    ASSERT_EQ(a.code, 0) << a.output;
    {
        // The graphs' series: a sample a second, the enemy's castles gone at the end, and
        // the soldiers' losses are the placed soldiers no longer standing.
        json r = readJson(dir + "/a.json");
        const json& s = r["series"];
        ASSERT_TRUE(s.is_object()) << r.dump();
        const size_t n = s["time"].size();
        ASSERT_GT(n, 30u);
        for (const char* k : {"player_castle", "enemy_castle", "player_units", "enemy_units"}) EXPECT_EQ(s[k].size(), n) << k;
        // The last interval is left out, so the closing sample need not lie a full second after
        // the one before. The tolerance is just over one 0.05 s step.
        for (size_t i = 1; i + 1 < n; ++i) EXPECT_NEAR(s["time"][i].get<double>() - s["time"][i - 1].get<double>(), 1.0, 0.051);
        EXPECT_EQ(s["enemy_castle"].back(), 0.0);
        EXPECT_GT(s["enemy_castle_start"].get<double>(), 0);
        EXPECT_EQ(s["player_units"][0], 0);
        EXPECT_EQ(s["player_units"].back(), r["tags"]["Knight"]);
        ASSERT_EQ(s["troop_types"].size(), 1u) << s.dump();
        const json& soldiers = s["troop_types"][0];
        EXPECT_EQ(soldiers["type"], "Knight soldier");
        EXPECT_GT(soldiers["kills"].get<int>(), 0);
        // If five of the eight soldiers still stand, three losses are expected.
        EXPECT_EQ(soldiers["losses"].get<int>(), 8 - r["tags"]["Knight"].get<int>());
    }
    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(dir + "/replays")) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(saved[0].filename().string().find("scene03-victory.replay"), std::string::npos) << saved[0];

    Outcome b = run("--headless --replay " + saved[0].string() + " --prefs " + dir + "/b.db --report " + dir + "/b.json");
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_NE(b.output.find("replay verified"), std::string::npos) << b.output;
    EXPECT_TRUE(readJson(dir + "/b.json")["shown"].dump().find("Victory panel") != std::string::npos);
    EXPECT_EQ(Preferences(dir + "/b.db").getInt("LevelOpen", 0), 0) << "a watched victory unlocks nothing";

    // A state check that no longer agrees: one line naming its frame, and the replay plays to its end.
    json r = readJson(saved[0].string());
    const long steps = r["steps"];
    // Each check is a pair of step and hash. Only the fourth hash is replaced, so the battle
    // itself plays as recorded and just this one comparison fails.
    r["checks"][3][1] = "0123456789abcdef";
    // The message counts one higher than the stored step: a stored 180 is reported as frame 181.
    // The space after the number in the searched text keeps 181 from matching 1810.
    const long frame = r["checks"][3][0].get<long>() + 1;
    std::ofstream(dir + "/changed.replay") << r.dump();
    Outcome c = run("--headless --replay " + dir + "/changed.replay --prefs " + dir + "/c.db --log " + dir + "/c.log");
    // A differing state is reported but is not a failed run, unlike a refused replay, which exits
    // with 2.
    ASSERT_EQ(c.code, 0) << c.output;
    const std::string line = "differs from the recording from frame " + std::to_string(frame) + " ";
    EXPECT_NE(c.output.find(line), std::string::npos) << c.output;
    // The first and last occurrence are at the same position only if the line appears once.
    EXPECT_EQ(c.output.find(line), c.output.rfind(line)) << "named more than once";
    EXPECT_NE(c.output.find(", " + std::to_string(steps) + " frames"), std::string::npos) << c.output;
}

TEST_F(ReplayRuns, DamagedAndForeignReplaysAreRefusedWithOneLine) {
    ASSERT_EQ(run("--headless --scene 3 --seconds 2 --prefs " + dir + "/p.db --record " + dir + "/good.replay").code, 0);
    json good = readJson(dir + "/good.replay");
    ASSERT_TRUE(good.is_object());
    std::string text = good.dump();
    // Cut in the middle, the text is no longer valid JSON. The second bad replay stays well formed
    // and differs only in its version, so the two cover separate reasons for refusal.
    std::ofstream(dir + "/half.replay") << text.substr(0, text.size() / 2);
    good["version"] = "0.0.1-old";
    std::ofstream(dir + "/old.replay") << good.dump();
    for (const char* f : {"half", "old"}) {
        Outcome r = run("--headless --replay " + dir + "/" + f + ".replay");
        EXPECT_EQ(r.code, 2) << f;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("replay refused"), std::string::npos) << r.output;
    }
}

TEST_F(ReplayRuns, ABattleRecordedInTheWindowReplaysToTheSameState) {
#if !BF_HAVE_WINDOW
    GTEST_SKIP() << "built without the window";
#else
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    // Real time, not a fixed frame time: the steps are the window loop's own.
    Outcome a = run("--scene 3 --seconds 10 --no-ads --width 800 --height 450 --input " + script("window", deployment(true)) + " --prefs " + dir +
                "/w.db --report " + dir + "/w.json --record " + dir + "/w.replay");
    ASSERT_EQ(a.code, 0) << a.output;
    json rec = readJson(dir + "/w.replay");
    ASSERT_TRUE(rec.is_object());
    // Ten seconds would give about 600 steps; 550 leaves room for a slow start.
    EXPECT_GE(rec["steps"].get<long>(), 550);  // about 60 steps a second, whatever the drawing rate
    Outcome b = run("--headless --replay " + dir + "/w.replay --prefs " + dir + "/b.db --report " + dir + "/b.json");
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_NE(b.output.find("replay verified"), std::string::npos) << b.output;
    EXPECT_EQ(readJson(dir + "/w.json")["state_hash"], readJson(dir + "/b.json")["state_hash"]);
    // And in the window again, through the deployment and the first seconds of battle.
    Outcome c = run("--replay " + dir + "/w.replay --prefs " + dir + "/c.db --fixed-dt 0.016666666666666666 --frames 200");
    ASSERT_EQ(c.code, 0) << c.output;
    // 200 frames at 1/60 s cover about 3.3 s, past Play at 2.3 s but short of the recorded end.
    // Hence the test looks for the absence of a difference, not for the final verified message.
    EXPECT_EQ(c.output.find("differs from the recording"), std::string::npos) << c.output;
#endif
}

TEST_F(ReplayRuns, WatchReplayOnTheResultPanelPlaysTheBattleAgain) {
    // Surrender, then "Watch replay" on the defeat panel; the replay ends on the same panel and state.
    json d = json::parse(deployment(false, 6));
    // The surrender comes at 6 s and the click one second later. The remaining nine seconds are
    // enough for the replay to reach the surrender again.
    d["events"].push_back({{"at", 7.0}, {"type", "click_ui"}, {"name", "Defeat watch replay"}});
    Outcome a = run("--headless --scene 3 --seconds 16 --seed 6 --no-ads --input " + script("watch", d.dump()) + " --prefs " + dir +
                    "/p.db --report " + dir + "/a.json --log " + dir + "/a.log");
    ASSERT_EQ(a.code, 0) << a.output;
    json r = readJson(dir + "/a.json");
    EXPECT_EQ(a.output.find("differs from the recording"), std::string::npos) << a.output;
    // The trace shows the scene begin again and pass through the same states.
    std::vector<std::map<long, std::string>> runs;
    for (const auto& t : r["state_hashes"]) {
        // Second 0 marks a fresh start of the scene and opens a new map, so the battle and its
        // replay end up in separate maps keyed by second.
        if (t["second"] == 0) runs.emplace_back();
        if (!runs.empty()) runs.back()[t["second"].get<long>()] = t["hash"];
    }
    ASSERT_EQ(runs.size(), 2u) << r["state_hashes"].dump();
    for (long second = 1; second <= 6; ++second) EXPECT_EQ(runs[0][second], runs[1][second]) << second;
    EXPECT_TRUE(r["shown"].dump().find("Game over panel") != std::string::npos) << r["shown"].dump();
    EXPECT_EQ(r["values"]["Manager.isSurrenderd"], true);
}

TEST_F(ReplayRuns, TheViewerPausesAndPlaysFourTimesAsFastInTheWindow) {
#if !BF_HAVE_WINDOW
    GTEST_SKIP() << "built without the window";
#else
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    // A small screen keeps the windowed runs quick; the replay opens the window at the recorded size.
    ASSERT_EQ(run("--headless --scene 3 --seconds 20 --seed 4 --width 640 --height 360 --input " +
                  script("play", deployment(false)) + " --prefs " + dir + "/p.db --record " + dir + "/a.replay")
                  .code,
              0);
    // Returns the report of one viewing of the same recording. EXPECT is used because ASSERT needs
    // a function that returns nothing. The report's "frames" counts battle steps, which differ
    // from the 60 drawn frames once the speed changes.
    auto watch = [&](const std::string& name, const json& events, const std::string& more = "") {
        Outcome o = run("--replay " + dir + "/a.replay --fixed-dt 0.016666666666666666 --frames 60 --prefs " + dir +
                        "/w.db --input " + script(name, json{{"events", events}}.dump()) + " --report " + dir + "/" +
                        name + ".json " + more);
        EXPECT_EQ(o.code, 0) << o.output;
        EXPECT_EQ(o.output.find("differs from the recording"), std::string::npos) << o.output;
        return readJson(dir + "/" + name + ".json");
    };
    // Drawn frame 10 presses a button of the replay bar; 60 frames are drawn in all.
    auto press = [](const char* button) {
        return json::array({{{"frame", 10}, {"type", "click_ui"}, {"name", button}}});
    };
    EXPECT_EQ(watch("normal", json::array())["frames"], 60);
    EXPECT_EQ(watch("fast", press("Replay 4x"))["frames"], 10 + 50 * 4);  // the press counts from its own frame
    // The free camera flies while paused; the battle stays as recorded.
    json cam = press("Replay pause");
    cam.push_back({{"frame", 20}, {"type", "key_down"}, {"key", "w"}});
    cam.push_back({{"frame", 40}, {"type", "key_up"}, {"key", "w"}});
    // The battle runs for 10 frames, stands still through the camera flight, and resumes at drawn
    // frame 45. The 15 frames left give 25 in all, against 10 for the run that stays paused.
    cam.push_back({{"frame", 45}, {"type", "click_ui"}, {"name", "Replay 1x"}});
    std::remove((dir + "/still.png").c_str());
    json moved = watch("moved", cam, "--screenshot " + dir + "/moved.png");
    json still = watch("still", press("Replay pause"), "--screenshot " + dir + "/still.png");
    EXPECT_EQ(still["frames"], 10);
    EXPECT_EQ(moved["frames"], 10 + 15);
    EXPECT_EQ(moved["state_hashes"][0], still["state_hashes"][0]);
    std::ifstream a(dir + "/moved.png", std::ios::binary), b(dir + "/still.png", std::ios::binary);
    std::string pa((std::istreambuf_iterator<char>(a)), {}), pb((std::istreambuf_iterator<char>(b)), {});
    // A missing first picture would read as empty and still differ from the second, so it must be
    // ruled out before the comparison.
    ASSERT_FALSE(pa.empty());
    EXPECT_NE(pa, pb) << "the camera did not move";
#endif
}

}  // namespace
}  // namespace bf
