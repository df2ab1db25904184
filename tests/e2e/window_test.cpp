// Level 1 in a real window (under Xvfb in CI): a scripted deployment, Play,
// some seconds of battle and a screenshot that must show a battle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/wait.h>

#include "tests/support/world.h"

#if BF_READ_PNG
#include <stb_image.h>
#endif

namespace bf {
namespace {

// Runs the game binary as a separate process and judges it from outside, by its exit status and
// what it leaves behind. The first test writes timed input events to a JSON file, passes it on the
// command line and then counts pixels in the saved PNG. The second reads the process's terminal
// output through a pipe and counts the lines about sound. Both skip without a window build or a
// DISPLAY; only the first also needs the PNG reader. Each uses its own preferences file in the
// temporary directory.
TEST(WindowedLevelOne, ScreenshotShowsTheBattle) {
#if !BF_READ_PNG || !BF_HAVE_WINDOW
    GTEST_SKIP() << "built without the window";
#else
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    std::string dir = test::World::tempDir();
    nlohmann::json events = nlohmann::json::array();
    events.push_back({{"at", 0.8}, {"type", "click_ui"}, {"name", "Mission OK"}});
    events.push_back({{"at", 1.0}, {"type", "click_ui"}, {"name", "0"}});
    double t = 1.0;
    for (int i = 0; i < 8; ++i) {
        // Clicks fall at 1.1 to 1.8, after the button click at 1.0, and Play follows at 2.1. They
        // form two rows of four: i = 5 gives x = -6.5, z = -17.5.
        t += 0.1;
        events.push_back({{"at", t}, {"type", "click_world"}, {"x", -9.0 + 2.5 * (i % 4)}, {"y", 0},
                          {"z", -20.0 + 2.5 * (i / 4)}});
    }
    events.push_back({{"at", t + 0.3}, {"type", "click_ui"}, {"name", "Play"}});
    std::string input = dir + "/window-play.json", shot = dir + "/window-battle.png";
    std::ofstream(input) << nlohmann::json{{"events", events}}.dump();
    // A picture left by an earlier run could otherwise pass for this one's.
    std::remove(shot.c_str());
    std::string cmd = std::string(BF_BINARY) + " --scene 3 --seconds 8 --fixed-dt 0.033 --no-ads --prefs " + dir +
                      "/window-prefs.db --input " + input + " --screenshot " + shot + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    int w = 0, h = 0, n = 0;
    // The final 3 forces RGB whatever the file holds, so the 3 * i indexing below stays right.
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no PNG at " << shot;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    std::set<int> colours;
    int blue = 0, red = 0;
    for (int i = 0; i < w * h; ++i) {
        int r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
        // Keeps the top four bits of each channel, so slight shading differences don't count as
        // new colours: (200, 100, 50) becomes 0xC63.
        colours.insert((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        if (b > 150 && b > r + 60 && b > g + 30) ++blue;  // the player's side
        if (r > 150 && r > g + 70 && r > b + 70) ++red;   // the enemy's side
    }
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 200u) << "a flat picture";
    EXPECT_GT(blue, 200) << "no blue (player) pixels";
    EXPECT_GT(red, 200) << "no red (enemy) pixels";
#endif
}

// Whatever the machine's sound, the start says at most one line about it:
// the sound libraries' own complaints do not reach the terminal.
TEST(WindowedLevelOne, SoundSetUpSaysAtMostOneLine) {
#if !BF_HAVE_WINDOW
    GTEST_SKIP() << "built without the window";
#else
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    // Unsetting the variable keeps an inherited driver choice from hiding the sound messages.
    // popen reads standard output alone, so 2>&1 brings in the error stream too.
    std::string cmd = "env -u SDL_AUDIODRIVER " + std::string(BF_BINARY) + " --scene 3 --frames 3 --no-ads --prefs " +
                      test::World::tempDir() + "/window-sound.db 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    // Comes after reading to the end, since pclose waits for the process, which could block on a
    // full pipe.
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    int soundLines = 0;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line without a newline still counts; start then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (line.find("ALSA") != std::string::npos || line.find("sound") != std::string::npos ||
            line.find("audio") != std::string::npos)
            ++soundLines;
        start = end + 1;
    }
    EXPECT_LE(soundLines, 1) << output;
#endif
}

}  // namespace
}  // namespace bf
