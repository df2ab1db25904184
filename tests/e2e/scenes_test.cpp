// Every scene of the scene list loads without a problem and runs.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "tests/support/world.h"

namespace bf {
namespace {

TEST(SceneList, EverySceneLoadsCleanlyAndRuns) {
    test::World w;
    // Twenty levels, so that "Next" leads from each to the following one.
    for (int i = SceneList::kFirstLevel; i <= SceneList::kLastLevel; ++i)
        EXPECT_TRUE(w.engine().scenes().has(i)) << "level " << i - 2 << " is missing";
    for (const auto& [index, file] : w.engine().scenes().all()) {
        log::clearCapture();
        ASSERT_TRUE(w.engine().loadSceneNow(index)) << file;
        w.run(1.0);
        for (const std::string& line : log::captured()) {
            EXPECT_EQ(line.find("error"), std::string::npos) << file << ": " << line;
            EXPECT_EQ(line.find("warning"), std::string::npos) << file << ": " << line;
        }
        EXPECT_EQ(w.engine().currentSceneIndex(), index);
        if (index >= SceneList::kFirstLevel && index <= SceneList::kLastLevel) {
            EXPECT_NE(w.scene().find("Manager"), nullptr) << file;
        }
    }
}

}  // namespace
}  // namespace bf
