// Level thumbnails are drawn from the level's own scene file.
#include <gtest/gtest.h>

#include <fstream>

#include "frontend/level_thumbnail.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_list.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Tests a component that reads a scene file and draws it as a small map of child images. The
// thumbnail() helper writes the given text to a new file, points build index 50 at it, and wakes a
// component of known size on that index. The tests then inspect the children it made, telling
// shapes apart by the red part of their colour. The last test leaves the helper aside and reads
// the maps of the real level selection scene.
class Thumbnail : public ::testing::Test {
protected:
    Thumbnail() {
        canvas = world.object("Canvas");
        canvas->add<Canvas>();
    }
    // A 200 x 100 thumbnail of the scene file with the given text, as build index 50.
    GameObject* thumbnail(const std::string& sceneText) {
        std::string path = test::World::tempDir() + "/thumb-" + std::to_string(counter++) + ".json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the component is woken to read it.
        std::ofstream(path) << sceneText;
        world.engine().scenes().set(50, path);
        GameObject* o = world.scene().create("Map", canvas);
        o->add<UiRect>()->sizeDelta = {200, 100};
        o->add<LevelThumbnail>()->sceneIndex = 50;
        // Size and scene index are set before the wake, since the tests look at the children right
        // after it without stepping the world.
        world.wake(o);
        return o;
    }
    static const GameObject* withColour(const GameObject* map, float r) {
        // Each child must carry an Image, the field included. The first match in child order is
        // returned, so a red value has to be unique to identify a shape.
        for (const GameObject* c : map->children())
            if (std::abs(c->get<Image>()->color.r - r) < 1e-3f) return c;
        return nullptr;
    }
    test::World world;
    GameObject* canvas = nullptr;
    int counter = 0;
};

TEST_F(Thumbnail, ShowsTheFieldCastlesGatesSpawnsAndRocksWhereTheSceneHasThem) {
    GameObject* map = thumbnail(R"({"objects": [
        {"name": "Battle ground", "components": [{"type": "GroundCollider", "size": [100, 100]},
                                                 {"type": "MeshRenderer", "mesh": "ground", "color": [0.2, 0.5, 0.2, 1]}]},
        {"name": "Player castle", "template": "Player castle", "position": [0, 0, -40]},
        {"name": "Enemy castle", "template": "Enemy castle", "position": [0, 0, 34]},
        {"name": "Castle gate", "template": "Enemy castle gate", "position": [-12, 0, 24]},
        {"name": "Spawn 1", "tag": "Enemy spawn position", "position": [-8, 0, 20]},
        {"name": "Rock 0", "components": [{"type": "MeshRenderer", "mesh": "rock", "size": [4, 1, 2]}], "position": [30, 0, 0]},
        {"name": "Far rock", "components": [{"type": "MeshRenderer", "mesh": "rock"}], "position": [300, 0, 0]}
    ]})");
    auto* lt = map->get<LevelThumbnail>();
    // The five are two castles, the gate, the spawn and the near rock. The field is a child but
    // not a counted shape, hence six children below.
    EXPECT_EQ(lt->shapes(), 5) << "the rock off the field is left out";
    ASSERT_EQ(map->children().size(), 6u);
    // The field fits the height: 100 m onto 100 units, centred.
    const GameObject* field = map->children().front();
    // The scale is the smaller of 200/100 and 100/100, so one unit per metre. That is why the
    // positions below equal the scene's own x and z.
    EXPECT_EQ(field->get<UiRect>()->sizeDelta, (Vec2{100, 100}));
    EXPECT_NEAR(field->get<Image>()->color.g, 0.5f, 1e-6f);
    // Enemy castle up, the player's down; the rock to the right, 4 m by 2.
    const GameObject* player = withColour(map, 0.35f);
    const GameObject* enemy = withColour(map, 1.0f);
    ASSERT_TRUE(player && enemy);
    EXPECT_FLOAT_EQ(player->get<UiRect>()->anchoredPosition.y, -40);
    EXPECT_FLOAT_EQ(enemy->get<UiRect>()->anchoredPosition.y, 34);
    const GameObject* rock = withColour(map, 0.62f);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->get<UiRect>()->anchoredPosition, (Vec2{30, 0}));
    // At this scale the rock would be 4 by 2 units; both sides are raised to 7.
    EXPECT_EQ(rock->get<UiRect>()->sizeDelta, (Vec2{7, 7})) << "small things keep a visible size";
    // Castles are drawn over everything else.
    EXPECT_TRUE(map->children().back() == player || map->children().back() == enemy);
}

TEST_F(Thumbnail, ABadSceneFileIsReportedAndDrawsNothing) {
    for (const char* text : {"{not json", R"({"objects": [{"name": "no ground"}]})"}) {
        // Without clearing, the message logged for the first text would also satisfy the check for
        // the second.
        log::clearCapture();
        GameObject* map = thumbnail(text);
        EXPECT_TRUE(map->children().empty()) << text;
        EXPECT_TRUE(log::contains("LevelThumbnail")) << text;
    }
}

TEST_F(Thumbnail, EveryLevelOfTheSelectionHasItsOwnPicture) {
    ASSERT_TRUE(world.engine().loadSceneNow(2));
    int previous = -1, differing = 0;
    for (int n = 1; n <= 20; ++n) {
        GameObject* map = world.scene().find("Map " + std::to_string(n));
        ASSERT_NE(map, nullptr);
        int shapes = map->get<LevelThumbnail>()->shapes();
        EXPECT_GE(shapes, 6) << "level " << n;  // two castles, a gate, two spawns, a rock at least
        // Adds one for each level whose count differs from the level before; the -1 start skips
        // level 1. Counts of 8, 8, 9 would add one, and twenty levels can give at most 19.
        differing += previous >= 0 && shapes != previous;
        previous = shapes;
    }
    EXPECT_GT(differing, 3) << "the levels look alike";
}

}  // namespace
}  // namespace bf
