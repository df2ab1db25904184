// Replay files: written and read back whole, damaged ones refused with one
// line, the newest kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/replay_file.h"
#include "tests/support/world.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

// Between them the two recorded steps cover each optional part both ways: the first has input,
// cameras and calls but no dt, the second has only dt. The damage test below searches the written
// text for these very values, such as scene 3, step 50 and the first camera position, so a change
// here needs the same change in its search strings.
Replay sample() {
    Replay r;
    r.version = "9.9";
    r.scene = 3;
    // The second word has all 64 bits set. A reader that went through a double would round it to
    // 2^64 and lose it, so it shows that whole 64-bit values survive.
    r.random = {1, 0xffffffffffffffffull, 3, 4};
    r.stepSeconds = 1.0 / 60.0;
    r.steps = 100;
    r.result = "victory";
    r.timeScale = 0;
    ReplayStep s;
    s.step = 4;
    InputSnapshot in;
    in.keys["space"] = {true, true, false};
    in.buttons[1] = {false, false, true};
    in.pointer = {640.25f, 12.5f};
    in.motion = {-3, 4};
    in.scroll = 1.5f;
    in.touches = 2;
    in.fingers = {{7, {100, 200}, true, false}, {9, {900, 40}, false, true}};
    s.input = in;
    s.cameras = {{{1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.9f}}, {{0, 150, 0}, {}}};
    s.calls = {{"Manager", "Manager", "surrender", OpArg::none()}, {"Manager", "Manager", "Restart", OpArg::ofInt(3)}};
    r.inputs.push_back(s);
    ReplayStep t;
    t.step = 50;
    t.dt = 0.02;
    r.inputs.push_back(t);
    r.checks = {{59, 0x0123456789abcdefull}, {99, 42}};
    return r;
}

TEST(ReplayFile, WhatIsWrittenIsReadBackExactly) {
    const Replay r = sample();
    std::string error;
    auto back = parseReplay(replayText(r), error, "9.9");
    ASSERT_TRUE(back) << error;
    // Comparing the two texts covers fields not checked one by one, but a field the writer leaves
    // out would be missing from both. The direct checks that follow close that gap for the values
    // they name.
    EXPECT_EQ(replayText(*back), replayText(r));
    ASSERT_EQ(back->inputs.size(), 2u);
    EXPECT_EQ(*back->inputs[0].input, *r.inputs[0].input);
    EXPECT_EQ(back->inputs[0].cameras, r.inputs[0].cameras);
    EXPECT_EQ(back->inputs[0].calls[1].arg.i, 3);
    EXPECT_EQ(back->random[1], 0xffffffffffffffffull);
    EXPECT_EQ(back->checks[0].hash, 0x0123456789abcdefull);
    EXPECT_EQ(*back->inputs[1].dt, 0.02);
    // A step recorded without input must come back with none, not with a default snapshot.
    EXPECT_FALSE(back->inputs[1].input);
}

TEST(ReplayFile, DamagedFilesAndOtherVersionsAreRefusedWithOneLine) {
    const std::string good = replayText(sample());
    // Replaces the first match only. If the text is not found the test fails with that text as its
    // message, so a changed file format shows up here and not as a damaged file that parses.
    auto edit = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        size_t p = s.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        return p == std::string::npos ? s : s.replace(p, from.size(), to);
    };
    // Each row gives a label, the bytes to parse and words the error must contain. With 100 steps
    // the last valid step is 99, so 100 is one too far; 2 is out of order because the record
    // before it is step 4. The value -1e308 fits a double but not a float.
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"truncated", good.substr(0, good.size() / 2), "not a replay"},
        {"not an object", "[1, 2, 3]", "not an object"},
        {"binary noise", std::string("\x00\xff\x7b\x22", 4), "not a replay"},
        {"another version", edit("\"version\":\"9.9\"", "\"version\":\"9.8\""), "version 9.8"},
        {"another format", edit("\"format\":1", "\"format\":2"), "another format"},
        {"missing scene", edit("\"scene\":3,", ""), "\"scene\""},
        {"scene as text", edit("\"scene\":3", "\"scene\":\"3\""), "\"scene\""},
        {"steps out of order", edit("\"s\":50", "\"s\":2"), "out of order"},
        {"step past the end", edit("\"s\":50", "\"s\":100"), "out of range"},
        {"short camera pose", edit("[1.0,2.0,3.0,", "[1.0,2.0,"), "camera"},
        {"camera beyond a float", edit("[1.0,2.0,3.0,", "[-1e308,2.0,3.0,"), "beyond a float"},
        {"bad hash", edit("\"0123456789abcdef\"", "\"xyz\""), "hex"},
        {"huge step", edit("\"step\":0.016", "\"step\":1e300,\"x\":0.016"), "\"step\""},
    };
    for (const Case& c : cases) {
        // A new string for each row, so words left by an earlier row cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(parseReplay(c.bytes, error, "9.9")) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(ReplayFile, AnAtomicWriteLeavesTheWholeFileAndNoPart) {
    const std::string dir = test::World::tempDir() + "/atomic";
    // The folder is removed and not made again, so the first write has to create it.
    fs::remove_all(dir);
    const std::string path = dir + "/a.replay";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old", error)) << error;
    // The second write must replace the first; appending would read back as "oldnew and longer".
    ASSERT_TRUE(writeFileAtomically(path, "new and longer", error)) << error;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "new and longer");
    EXPECT_FALSE(fs::exists(path + ".part"));
    // Here a.replay is a plain file, so nothing can be created beneath it and the write has to
    // report failure.
    EXPECT_FALSE(writeFileAtomically(dir + "/a.replay/inside", "x", error));
    EXPECT_FALSE(error.empty());
}

TEST(ReplayFile, OnlyTheNewestFiftyReplaysAreKept) {
    const std::string dir = test::World::tempDir() + "/keep";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < 55; ++i) {
        char name[64];
        // The two padded digits run from 00 to 54, which makes name order equal to number order.
        // Keeping 50 of 55 drops 00 to 04, hence the checks on 04 and 05 below.
        std::snprintf(name, sizeof name, "/20261223-1200%02d-000-scene03-victory.replay", i);
        std::ofstream(dir + name) << "x";
    }
    std::ofstream(dir + "/notes.txt") << "not a replay";
    keepNewestReplays(dir, 50);
    int replays = 0;
    // The comparison adds 1 for a replay and 0 for other files, so notes.txt is not counted.
    for (const auto& e : fs::directory_iterator(dir)) replays += e.path().extension() == ".replay";
    EXPECT_EQ(replays, 50);
    EXPECT_FALSE(fs::exists(dir + "/20261223-120004-000-scene03-victory.replay"));
    EXPECT_TRUE(fs::exists(dir + "/20261223-120005-000-scene03-victory.replay"));
    EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
}

}  // namespace
}  // namespace bf
