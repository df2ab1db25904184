// The front end in a real window (under Xvfb in CI): the main menu as the
// game starts, the level selection of a new player, and a whole first
// evening: main menu, level selection, level 1 won, Next, back to the main
// menu and the level selection, where level 2 is now open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "platform/engine/preferences.h"
#include "tests/support/world.h"

#if BF_READ_PNG
#include <stb_image.h>
#endif

namespace bf {
namespace {

#if BF_READ_PNG && BF_HAVE_WINDOW

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGB, top row first
    explicit operator bool() const { return w > 0; }
    // Pixels in the rectangle (top-left origin) that pass the test.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &px[3 * (static_cast<size_t>(y) * w + x)];
                n += test(p[0], p[1], p[2]);
            }
        return n;
    }
    int colours() const {
        std::set<int> c;
        for (size_t i = 0; i + 2 < px.size(); i += 3) c.insert((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
        return static_cast<int>(c.size());
    }
};

Picture readPng(const std::string& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (!data) return {};
    p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 3);
    stbi_image_free(data);
    return p;
}

bool gold(int r, int g, int b) { return r > 200 && g > 160 && b < 120; }
bool meadow(int r, int g, int b) { return g > 110 && g > r + 25 && g > b + 25; }

struct WindowRun {
    std::string shot, report;
    bool ok = false;
};

// The game in its window with the given flags; a script of events if any.
WindowRun runWindowed(const std::string& name, const std::string& flags, const nlohmann::json& events = {}) {
    const std::string dir = test::World::tempDir();
    WindowRun r{dir + "/" + name + ".png", dir + "/" + name + "-report.json"};
    std::remove(r.shot.c_str());
    std::string cmd = std::string(BF_BINARY) + " " + flags + " --screenshot " + r.shot + " --report " + r.report;
    if (!events.is_null()) {
        const std::string input = dir + "/" + name + "-input.json";
        std::ofstream(input) << nlohmann::json{{"events", events}}.dump();
        cmd += " --input " + input;
    }
    cmd += " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
}

bool shown(const nlohmann::json& report, const std::string& name) {
    for (const auto& s : report.value("shown", nlohmann::json::array()))
        if (s == name) return true;
    return false;
}

// Where the maps of the centred slide and of its right neighbour lie on the
// level selection at 1280 x 720.
constexpr int kCentreMap[4] = {560, 230, 720, 400};
constexpr int kRightMap[4] = {920, 240, 1080, 400};

#endif

class MenusInAWindow : public ::testing::Test {
protected:
    void SetUp() override {
#if !BF_READ_PNG || !BF_HAVE_WINDOW
        GTEST_SKIP() << "built without the window";
#else
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
#endif
    }
};

TEST_F(MenusInAWindow, TheGameStartsInTheMainMenuWithItsTitleButtonsAndBanner) {
#if BF_READ_PNG && BF_HAVE_WINDOW
    const std::string prefs = test::World::tempDir() + "/menu-window.db";
    WindowRun r = runWindowed("main-menu", "--frames 45 --fixed-dt 0.05 --prefs " + prefs);
    ASSERT_TRUE(r.ok);
    nlohmann::json report = readJson(r.report);
    EXPECT_EQ(report.value("scene", -1), 0);
    Picture p = readPng(r.shot);
    ASSERT_TRUE(p) << r.shot;
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);
    EXPECT_GT(p.colours(), 300) << "a flat picture";
    EXPECT_GT(p.count(400, 80, 880, 160, gold), 4000) << "no gold title";
    // The green Play button at the top of the menu panel on the left.
    EXPECT_GT(p.count(100, 240, 400, 300, [](int r, int g, int b) { return g > 150 && g > r + 50 && g > b + 60; }),
              10000)
        << "no Play button";
    // The meadow and its castle behind the menu.
    EXPECT_GT(p.count(450, 250, 1280, 720, meadow), 100000) << "no meadow";
    // The banner in the top-left corner, not the sky.
    EXPECT_GT(p.count(0, 0, 320, 50, [](int r, int g, int b) { return r < 80 && g < 80 && b < 100; }), 5000)
        << "no banner";
#endif
}

TEST_F(MenusInAWindow, AFirstEveningOpensLevelTwo) {
#if BF_READ_PNG && BF_HAVE_WINDOW
    const std::string prefs = test::World::tempDir() + "/journey-window.db";
    std::remove(prefs.c_str());

    // A new player's level selection first: only level 1 open.
    WindowRun before = runWindowed("selection-new", "--scene 2 --frames 30 --fixed-dt 0.05 --no-ads --prefs " + prefs);
    ASSERT_TRUE(before.ok);
    Picture locked = readPng(before.shot);
    ASSERT_TRUE(locked);
    EXPECT_GT(locked.colours(), 200) << "a flat picture";
    EXPECT_GT(locked.count(380, 80, 900, 140, gold), 3000) << "no title";
    auto green = [](const Picture& p, const int* r) { return p.count(r[0], r[1], r[2], r[3], meadow); };
    EXPECT_GT(green(locked, kCentreMap), 15000) << "level 1's map is not drawn";
    EXPECT_LT(green(locked, kRightMap), 2000) << "level 2 is not under its lock";

    nlohmann::json ev = nlohmann::json::array();
    auto at = [&](double t, const char* type, nlohmann::json more = nlohmann::json::object()) {
        more["at"] = t;
        more["type"] = type;
        ev.push_back(more);
    };
    at(1.0, "click_ui", {{"name", "Play button"}});
    at(2.0, "click_ui", {{"name", "Level 1"}});
    // Level 1: ten soldiers in front of the castle, then Play.
    at(3.8, "click_ui", {{"name", "Mission OK"}});
    at(4.0, "click_ui", {{"name", "0"}});
    for (int i = 0; i < 10; ++i)
        at(4.1 + 0.1 * i, "click_world", {{"x", -8.0 + 1.8 * (i % 5)}, {"y", 0}, {"z", -24.0 + 2.0 * (i / 5)}});
    at(5.6, "click_ui", {{"name", "Play"}});
    // The battle is won well before this; then on to level 2 and back home.
    at(85, "click_ui", {{"name", "Next button"}});
    at(86.5, "click_ui", {{"name", "Mission OK"}});
    at(87.5, "click_ui", {{"name", "Pause button"}});
    at(88.5, "click_ui", {{"name", "Pause menu button"}});
    at(90, "click_ui", {{"name", "Play button"}});
    WindowRun journey = runWindowed("journey", "--seconds 92 --fixed-dt 0.1 --seed 3 --no-ads --prefs " + prefs, ev);
    ASSERT_TRUE(journey.ok);

    nlohmann::json report = readJson(journey.report);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report.value("scene", -1), 2);
    std::string log;
    for (const auto& l : report["log"]) log += l.get<std::string>() + "\n";
    EXPECT_NE(log.find("level Complete"), std::string::npos) << log;
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
    EXPECT_NE(log.find("levelOPn..... = 2"), std::string::npos) << log;
    EXPECT_FALSE(shown(report, "Lock 1"));
    EXPECT_FALSE(shown(report, "Lock 2")) << "level 2 is still locked";
    EXPECT_TRUE(shown(report, "Lock 3"));
    EXPECT_EQ(Preferences(prefs).getInt("LevelOpen"), 2);

    // In the picture: the strip opens at level 2, bright, with level 3 locked beside it.
    Picture open = readPng(journey.shot);
    ASSERT_TRUE(open);
    EXPECT_GT(green(open, kCentreMap), 15000) << "the newest level is not open in front";
    EXPECT_LT(green(open, kRightMap), 2000) << "level 3 is not under its lock";
#endif
}

}  // namespace
}  // namespace bf
