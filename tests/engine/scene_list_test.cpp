// The scene list: build indexes are small whole numbers, nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/scene_list.h"
#include "tests/support/world.h"

namespace bf {
namespace {

TEST(SceneList, KeysThatAreNotSmallWholeNumbersAreRejected) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(test::World::tempDir()) / "scene-list";
    // The list is given the folder above "scenes" and finds scenes.json inside it.
    fs::create_directories(dir / "scenes");
    // "4294967299" wrapped to build index 3 when read as a 32-bit number.
    std::ofstream(dir / "scenes" / "scenes.json") << R"({"scenes": {
        "0": "menu.json", "22": "level_20.json", "4294967299": "wrapped.json", "-1": "a.json",
        "1e2": "b.json", " 5": "c.json", "0x10": "d.json", "": "e.json", "1000": "f.json", "7": 7}})";
    // Clears captured messages so that one logged earlier cannot satisfy the checks below.
    log::clearCapture();
    SceneList list(dir.string());
    list.load();
    // Of the ten entries only 0 and 22 are valid. The empty key is not in the loop below, so this
    // count is what shows it was refused.
    ASSERT_EQ(list.all().size(), 2u);
    EXPECT_TRUE(list.has(0));
    EXPECT_TRUE(list.has(22));
    EXPECT_FALSE(list.has(3));
    for (const char* key : {"4294967299", "-1", "1e2", " 5", "0x10", "1000"})
        EXPECT_TRUE(log::contains(std::string("bad entry '") + key + "': a build index is a whole number from 0 to 999"))
            << key;
    // Key 7 is a valid index; its value is a number where a file name belongs, hence a different
    // message.
    EXPECT_TRUE(log::contains("entry '7': expected the name of a scene file"));
}

}  // namespace
}  // namespace bf
