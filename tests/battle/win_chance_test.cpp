// The win chance on the HUD: shown only while troops are placed, computed in
// child processes while the game's frames go on, and scored from reports.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <thread>
#include <unistd.h>

#include "battle/win_chance.h"
#include "battle/win_chance_estimator.h"
#include "platform/engine/child_process.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/ui/text.h"
#include "tests/support/world.h"

namespace bf {
namespace {

std::string shownText(GameObject* o) {
    if (!o || !o->activeInHierarchy()) return "";
    Text* t = o->getInChildren<Text>(true);
    return t ? t->text : "";
}

TEST(WinChance, ShownWithTroopsPlacedAndComputedWhileTheFramesGoOn) {
    EngineConfig config;
    config.simulatorPath = BF_BINARY;
    test::World w(config);
    ASSERT_TRUE(w.engine().loadSceneNow(3));
    w.step(30, 1.0 / 60);
    GameObject* label = nullptr;  // hidden at first, so not found by a plain search
    for (GameObject* o : w.scene().allObjects())
        if (o->name() == "Win chance") label = o;
    GameObject* hud = w.scene().find("HUD");
    WinChance* chance = hud ? hud->get<WinChance>() : nullptr;
    ASSERT_TRUE(label && chance);
    EXPECT_EQ(shownText(label), "");

    const Template* soldier = w.engine().templates().find("Knight soldier");
    ASSERT_TRUE(soldier);
    GameObject* parent = w.scene().find("Characters");
    std::vector<GameObject*> placed;
    auto place = [&](float x) { placed.push_back(w.scene().spawn(*soldier, {x, 0, -24}, Quat::identity(), parent)); };
    for (int i = 0; i < 5; ++i) place(-8.0f + 2.0f * static_cast<float>(i));
    w.step(1, 1.0 / 60);
    EXPECT_EQ(shownText(label), "Win chance ...");
    EXPECT_FALSE(chance->estimating()) << "starts only once the placing pauses";
    w.step(30, 1.0 / 60);
    ASSERT_TRUE(chance->estimating());

    // Another troop while the battles run: they are dropped and begun again for the new army.
    place(4);
    w.step(1, 1.0 / 60);
    EXPECT_FALSE(chance->estimating());
    EXPECT_EQ(chance->deployment().troops.size(), 6u);
    w.step(30, 1.0 / 60);
    ASSERT_TRUE(chance->estimating());

    // The game's frames keep coming while the simulations run.
    int framesWhileEstimating = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (chance->estimating() && std::chrono::steady_clock::now() < deadline) {
        w.step(1, 1.0 / 60);
        ++framesWhileEstimating;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(framesWhileEstimating, 1);
    EXPECT_TRUE(std::regex_match(shownText(label), std::regex("Win chance (100|[1-9]?[0-9]) %"))) << shownText(label);

    for (GameObject* o : placed) w.scene().remove(o);
    w.step(2, 1.0 / 60);
    EXPECT_EQ(shownText(label), "");
}

TEST(WinChance, TheScriptPlacesEachTroopAndPressesPlay) {
    Deployment d{3, {{0, {1, 0, -20}}, {0, {2, 0, -20}}, {2, {3, 0, -22}}}};
    nlohmann::json s = nlohmann::json::parse(WinChanceEstimator::inputScript(d, 0, 7, 1.0f));
    std::vector<std::string> kinds;
    for (const auto& e : s["events"])
        kinds.push_back(e["type"].get<std::string>() + (e.contains("name") ? ":" + e["name"].get<std::string>() : ""));
    EXPECT_EQ(kinds, (std::vector<std::string>{"click_ui:Mission OK", "click_ui:0", "click_world", "click_world",
                                               "click_ui:2", "click_world", "click_ui:Play"}));
    EXPECT_EQ(s["events"][2]["x"], 1.0);  // the first run is the deployment as placed
    nlohmann::json moved = nlohmann::json::parse(WinChanceEstimator::inputScript(d, 3, 7, 1.0f));
    EXPECT_NE(moved["events"][2]["x"], 1.0);
    EXPECT_NEAR(moved["events"][2]["x"].get<double>(), 1.0, 1.0);
}

// The calibration tool holds the estimate to a few battles at a time: the
// later ones must still be started, and the chance must be the same.
TEST(WinChance, BattlesRunInTurnsGiveTheSameChanceAsAllAtOnce) {
    Deployment d{3, {{0, {-6, 0, -24}}, {0, {-3, 0, -24}}, {0, {0, 0, -24}}}};
    auto estimate = [&](int atOnce) -> std::optional<float> {
        WinChanceEstimator e(BF_BINARY, 3, atOnce);
        if (!e.start(d, 11)) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!e.poll() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return e.running() ? std::nullopt : e.chance();
    };
    const std::optional<float> together = estimate(3), oneByOne = estimate(1);
    ASSERT_TRUE(together.has_value());
    EXPECT_EQ(oneByOne, together);
}

// The estimate is only as good as its battles are like the real one: its
// first battle (troops as placed, the game's seed) must be, state for state,
// the battle the game fights with its own defaults (its step, once written
// with six decimals, was a slightly different one).
TEST(WinChance, TheFirstSimulatedBattleIsTheRealBattle) {
    Deployment d{3, {{0, {-6, 0, -24}}, {0, {-3, 0, -24}}, {1, {0, 0, -26}}}};
    const std::string dir = ::testing::TempDir() + "/win-chance-real-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.json") << WinChanceEstimator::inputScript(d, 0, 5, 0.8f);
    auto fight = [&](std::vector<std::string> args, const std::string& name) {
        ChildProcess c;
        std::string error;
        EXPECT_TRUE(c.start(args, error)) << error;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!c.finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir + "/" + name + "-report.json");
        return nlohmann::json::parse(in, nullptr, false);
    };
    const nlohmann::json simulated = fight(WinChanceEstimator::arguments(BF_BINARY, d.scene, 5, dir + "/input.json",
                                                                          dir + "/sim-report.json", dir + "/sim.db"),
                                           "sim");
    // The game as started by a player's command line: no step or thread count given.
    const nlohmann::json real = fight({BF_BINARY, "--headless", "--no-ads", "--scene", "3", "--seed", "5", "--seconds",
                                       "240", "--until-result", "--input", dir + "/input.json", "--report",
                                       dir + "/real-report.json", "--prefs", dir + "/real.db"},
                                      "real");
    ASSERT_TRUE(simulated.is_object() && real.is_object());
    EXPECT_EQ(simulated["frames"], real["frames"]);
    EXPECT_EQ(simulated["state_hash"], real["state_hash"]);
    EXPECT_EQ(simulated["values"], real["values"]);
    std::filesystem::remove_all(dir);
}

// Ten of ten battles won is no sure win: the real battle was lost about one
// time in ten, so the label never reads 100 % (nor 0 %) from a few battles.
TEST(WinChance, TheShownChanceIsDrawnTowardEvenBySoFewBattles) {
    struct Case {
        float share;
        int battles;
        float shown;
    } cases[] = {{1.0f, 10, 10.5f / 11}, {0.0f, 10, 0.5f / 11}, {0.5f, 10, 0.5f},
                 {0.7f, 10, 7.5f / 11},  {1.0f, 3, 3.5f / 4},   {1.0f, 0, 0.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(WinChanceEstimator::shown(c.share, c.battles), c.shown, 1e-6) << c.share << " of " << c.battles;
}

TEST(WinChance, EachBattleIsScoredByItsReport) {
    auto report = [](bool victory, bool gameOver, double ours, double theirs) {
        return nlohmann::json{{"values", {{"Manager.victory", victory}, {"Manager.gameOver", gameOver}}},
                              {"series",
                               {{"player_castle", {100.0, ours}},
                                {"enemy_castle", {200.0, theirs}},
                                {"player_castle_start", 100.0},
                                {"enemy_castle_start", 200.0}}}}
            .dump();
    };
    struct Case {
        const char* what;
        std::string report;
        std::optional<float> score;
    } cases[] = {
        {"victory", report(true, false, 10, 0), 1.0f},
        {"defeat", report(false, true, 0, 150), 0.0f},
        {"both at once", report(true, true, 0, 0), 0.5f},
        {"undecided, more of ours left", report(false, false, 60, 100), 1.0f},
        {"undecided, more of theirs left", report(false, false, 40, 100), 0.0f},
        {"undecided and even", report(false, false, 50, 100), 0.5f},
        {"no report", "", std::nullopt},
        {"damaged report", "{\"values\": 3}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WinChanceEstimator::score(c.report), c.score) << c.what;
}

}  // namespace
}  // namespace bf
