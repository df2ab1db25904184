// The two-player battle played from outside: each player deploys through
// its own half of the screen (scripted clicks through its own camera), the
// battle runs to a result, and each half shows it from its own side. Then
// the same in a window: a screenshot with both halves drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "tests/support/world.h"

#if BF_READ_PNG
#include <stb_image.h>
#endif

namespace bf {
namespace {

using nlohmann::json;

// Player 1 fields a column of ten soldiers, player 2 three: player 1 must win.
std::string deployments() {
    json events = json::array();
    double t = 1.5;  // after the connection screen
    for (int i = 0; i < 10; ++i, t += 0.1)
        events.push_back({{"at", t}, {"type", "click_world"}, {"x", -20.0 - 3 * (i % 5)}, {"y", 0},
                          {"z", -4.0 + 4 * (i / 5)}, {"camera", 1}});
    for (int i = 0; i < 3; ++i, t += 0.1)
        events.push_back({{"at", t}, {"type", "click_world"}, {"x", 24.0}, {"y", 0}, {"z", -4.0 + 4 * i},
                          {"camera", 2}});
    return json{{"events", events}}.dump();
}

int run(const std::string& args) {
    int status = std::system((std::string(BF_BINARY) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str(), nullptr, false);
}

// The report's state trace cut where it starts again at second 0: one
// entry per time the battle was played.
std::vector<std::map<long, std::string>> stateRuns(const json& r) {
    std::vector<std::map<long, std::string>> runs;
    for (const auto& t : r["state_hashes"]) {
        if (t["second"] == 0) runs.emplace_back();
        if (!runs.empty()) runs.back()[t["second"].get<long>()] = t["hash"];
    }
    return runs;
}

void expectPlayer1Won(const json& r) {
    ASSERT_TRUE(r.contains("players")) << r.dump();
    ASSERT_EQ(r["players"].size(), 2u);
    const json& p1 = r["players"][0]["host"] == true ? r["players"][0] : r["players"][1];
    const json& p2 = r["players"][0]["host"] == true ? r["players"][1] : r["players"][0];
    EXPECT_EQ(p1.value("result", ""), "VICTORY");
    EXPECT_EQ(p2.value("result", ""), "DEFEAT");
    EXPECT_EQ(r["castle_totals"]["Player 2 castle"], 0);
    EXPECT_GT(r["castle_totals"]["Player 1 castle"].get<double>(), 0);
    EXPECT_EQ(p1["player1kills"], 3) << "all of player 2's soldiers fell";
    EXPECT_EQ(p1["player1kills"], p2["player1kills"]);
    EXPECT_EQ(p1["player2kills"], p2["player2kills"]);
    EXPECT_EQ(r["values"]["GameManagerMultiplayer.battleEnded"], true);
    EXPECT_EQ(r["spawned"]["Versus soldier"], 13) << "every click placed one soldier for its own half's player";
}

TEST(VersusBattle, HeadlessScriptedBattleEndsWithEachSidesResult) {
    const std::string dir = test::World::tempDir();
    const std::string input = dir + "/versus-input.json", report = dir + "/versus-report.json";
    std::ofstream(input) << deployments();
    ASSERT_EQ(run("--headless --scene 1 --seconds 150 --input " + input + " --report " + report +
                  " --prefs " + dir + "/versus-prefs.db"), 0);
    const json r = readJson(report);
    ASSERT_FALSE(r.is_discarded());
    expectPlayer1Won(r);
    EXPECT_EQ(r["time_scale"], 0) << "time stops once the result panels are opaque";

    // The battle was recorded like a single-player one, and its replay verifies.
    std::string saved;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/replays"))
        if (e.path().filename().string().find("scene01-player1.replay") != std::string::npos) saved = e.path().string();
    ASSERT_FALSE(saved.empty()) << "no replay of the two-player battle";
    const std::string replayed = dir + "/versus-replayed.json";
    ASSERT_EQ(run("--headless --replay " + saved + " --prefs " + dir + "/versus-replay.db --report " + replayed), 0);
    const json again = readJson(replayed);
    expectPlayer1Won(again);
    for (const auto& l : again["log"]) EXPECT_EQ(l.get<std::string>().find("differs from the recording"), std::string::npos);
}

// Each result panel's graphs come from its own player's side, the report
// has both series, and "Watch replay" on a result panel plays the battle
// again through the same states to the same result.
TEST(VersusBattle, ResultPanelsHaveEachSidesSeriesAndWatchReplayPlaysTheBattleAgain) {
    const std::string dir = test::World::tempDir();
    json script = json::parse(deployments());
    script["events"].push_back({{"at", 80.0}, {"type", "click_ui"}, {"name", "Watch replay"}, {"camera", 1}});
    std::ofstream(dir + "/versus-watch.json") << script.dump();
    ASSERT_EQ(run("--headless --scene 1 --seconds 170 --input " + dir + "/versus-watch.json --report " + dir +
                  "/versus-watch-report.json --prefs " + dir + "/versus-watch.db --log " + dir + "/versus-watch.log"),
              0);
    const json r = readJson(dir + "/versus-watch-report.json");
    ASSERT_FALSE(r.is_discarded());
    expectPlayer1Won(r);
    EXPECT_NE(std::find(r["shown"].begin(), r["shown"].end(), "Battle graphs"), r["shown"].end());
    // The click went to player 1's own button, found under its camera: no warning about the name.
    for (const auto& l : r["log"]) EXPECT_EQ(l.get<std::string>().find("named 'Watch replay'"), std::string::npos) << l;

    ASSERT_EQ(r["series_by_player"].size(), 2u) << r.dump();
    const json &own = r["series_by_player"][0], &other = r["series_by_player"][1];
    EXPECT_EQ(r["series"], own) << "the report's series is player 1's";
    EXPECT_EQ(own["player_castle_start"], 3000);
    EXPECT_EQ(own["enemy_castle_start"], 3000);
    EXPECT_EQ(own["enemy_castle"].back(), 0) << "player 2's castles fell";
    EXPECT_EQ(own["player_units"], other["enemy_units"]) << "the two sides see the same battle";
    EXPECT_EQ(own["player_castle"], other["enemy_castle"]);
    EXPECT_EQ(own["player_units"][2], 10);
    EXPECT_EQ(own["enemy_units"][2], 3);
    auto soldiers = [](const json& s) {
        for (const auto& t : s["troop_types"])
            if (t["type"] == "Versus soldier") return t;
        return json();
    };
    // Player 1's kills are player 2's losses, and the other way round, as on the panels.
    EXPECT_EQ(soldiers(own)["kills"], 3);
    EXPECT_EQ(soldiers(other)["losses"], 3);
    EXPECT_EQ(soldiers(own)["losses"], soldiers(other)["kills"]);
    EXPECT_EQ(soldiers(other)["kills"], r["players"][0]["player2kills"]);

    // The trace starts again at second 0 and passes through the same states.
    auto runs = stateRuns(r);
    ASSERT_EQ(runs.size(), 2u) << r["state_hashes"].dump();
    ASSERT_GT(runs[1].size(), 70u) << "the replay did not play to the result";
    for (const auto& [second, hash] : runs[1]) EXPECT_EQ(runs[0][second], hash) << second;
    for (const auto& l : r["log"]) EXPECT_EQ(l.get<std::string>().find("differs from the recording"), std::string::npos);
}

// Player 2's "Watch replay" pressed where it is drawn, in the right half:
// the pointer goes through the event system like a player's, and the
// battle plays again. Both halves' buttons share the name; nothing looks
// one up by name here, and nothing warns about the pair.
TEST(VersusBattle, PlayerTwosWatchReplayClickedInTheRightHalfPlaysTheBattleAgain) {
    const std::string dir = test::World::tempDir();
    json script = json::parse(deployments());
    // The result panel hangs 108 below the top of the half and is 604 high;
    // the button's middle is 195 right of the half's middle, 42 above the
    // bottom of the 1280 x 720 screen.
    for (json e : {json{{"at", 80.0}, {"type", "pointer"}, {"x", 960 + 195}, {"y", 42}},
                   json{{"at", 80.1}, {"type", "press"}, {"button", "primary"}},
                   json{{"at", 80.2}, {"type", "release"}, {"button", "primary"}}})
        script["events"].push_back(e);
    std::ofstream(dir + "/versus-p2-watch.json") << script.dump();
    const std::string report = dir + "/versus-p2-watch-report.json", log = dir + "/versus-p2-watch.log";
    ASSERT_EQ(run("--headless --scene 1 --seconds 95 --input " + dir + "/versus-p2-watch.json --report " + report +
                  " --prefs " + dir + "/versus-p2-watch.db --log " + log),
              0);
    const json r = readJson(report);
    ASSERT_FALSE(r.is_discarded());
    auto runs = stateRuns(r);
    ASSERT_EQ(runs.size(), 2u) << "the click did not start the replay: " << r["state_hashes"].dump();
    ASSERT_GT(runs[1].size(), 10u);
    for (const auto& [second, hash] : runs[1]) EXPECT_EQ(runs[0][second], hash) << second;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("named 'Watch replay'"), std::string::npos) << text.str();
}

// The window: both halves drawn, each with its own view and HUD, while the
// scripted deployments (clicks in each half) fight it out. The result
// panels are checked headless above: a whole battle takes minutes of game time.
TEST(VersusBattle, EitherPlayersGearOpensTheSettingsAndTheBattleGoesOn) {
    const std::string dir = test::World::tempDir();
    // Player 2's gear sits under the middle of the right half's top bar.
    json events = json::array({{{"at", 3.0}, {"type", "pointer"}, {"x", 960}, {"y", 636}},
                               {{"at", 3.1}, {"type", "press"}, {"button", "primary"}},
                               {{"at", 3.2}, {"type", "release"}, {"button", "primary"}}});
    std::ofstream(dir + "/versus-gear.json") << json{{"events", events}}.dump();
    ASSERT_EQ(run("--headless --scene 1 --seconds 4 --input " + dir + "/versus-gear.json --report " + dir +
                  "/versus-gear-report.json --prefs " + dir + "/versus-gear.db"),
              0);
    const json r = readJson(dir + "/versus-gear-report.json");
    ASSERT_TRUE(r.contains("shown")) << r.dump();
    EXPECT_NE(std::find(r["shown"].begin(), r["shown"].end(), "Settings menu content"), r["shown"].end());
    EXPECT_EQ(r["time_scale"], 1) << "a two-player battle is not paused by the settings";
}

TEST(VersusBattle, WindowShowsTwoViewsAndTwoHuds) {
#if !BF_READ_PNG || !BF_HAVE_WINDOW
    GTEST_SKIP() << "built without the window";
#else
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::string dir = test::World::tempDir();
    const std::string input = dir + "/versus-window.json", report = dir + "/versus-window-report.json",
                      shot = dir + "/versus-window.png";
    std::ofstream(input) << deployments();
    std::remove(shot.c_str());
    ASSERT_EQ(run("--scene 1 --frames 200 --fixed-dt 0.05 --no-ads --input " + input + " --report " + report +
                  " --screenshot " + shot + " --prefs " + dir + "/versus-window-prefs.db"), 0);
    const json r = readJson(report);
    EXPECT_EQ(r["spawned"]["Versus soldier"], 13) << "the clicks in each half placed that player's soldiers";

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no PNG at " << shot;
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    auto at = [&](int x, int y) { return px + 3 * (y * w + x); };
    auto isRed = [](const unsigned char* p) { return p[0] > 150 && p[0] > p[1] + 70 && p[0] > p[2] + 70; };
    auto isBlue = [](const unsigned char* p) { return p[2] > 150 && p[2] > p[0] + 60 && p[2] > p[1] + 30; };
    // Each half's HUD shows its own castles on the left and the enemy's on
    // the right: red is player 1's colour, blue player 2's.
    EXPECT_TRUE(isRed(at(40, 40))) << "player 1's own castle bar";
    EXPECT_TRUE(isBlue(at(600, 40))) << "player 1's enemy castle bar";
    EXPECT_TRUE(isBlue(at(680, 40))) << "player 2's own castle bar";
    EXPECT_TRUE(isRed(at(1240, 40))) << "player 2's enemy castle bar";
    // Two views of the field, not one picture twice, with the seam between.
    int differ = 0, field = 0, red = 0;
    for (int y = 120; y < 600; y += 2)
        for (int x = 0; x < 636; x += 2) {
            const unsigned char *l = at(x, y), *r = at(x + 644, y);
            if (std::abs(l[0] - r[0]) + std::abs(l[1] - r[1]) + std::abs(l[2] - r[2]) > 30) ++differ;
            if (l[1] > l[0] && l[1] > l[2] && r[1] > r[0] && r[1] > r[2]) ++field;
            red += isRed(l) + isRed(r);
        }
    const unsigned char* seam = at(640, 360);
    EXPECT_LT(seam[0] + seam[1] + seam[2], 120) << "no seam between the halves";
    stbi_image_free(px);
    EXPECT_GT(field, 5000) << "the green field is not drawn in both halves";
    EXPECT_GT(differ, 500) << "both halves show the same picture";
    EXPECT_GT(red, 30) << "player 1's red soldiers are not on the field";
#endif
}

}  // namespace
}  // namespace bf
