// The first view of every level: both sides' castles, foot and roof, are on
// the screen and under none of the HUD, so a new player sees what to break
// and what to guard before placing a troop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world.h"

namespace bf {
namespace {

TEST(LevelView, BothCastlesStartInViewAndClearOfTheHud) {
    test::World w;
    const char* hud[] = {"Top bar", "Amount of units label", "Character panel", "Play", "Reset button",
                         "Show/hide units holder", "Character selection button", "Bomb button", "Deploy box"};
    for (int index = SceneList::kFirstLevel; index <= SceneList::kLastLevel; ++index) {
        SCOPED_TRACE("level " + std::to_string(index - 2));
        ASSERT_TRUE(w.engine().loadSceneNow(index));
        w.run(1.0);  // the start fade, then the game panel shows
        Scene& s = w.scene();
        GameObject* bar = s.find("Top bar");
        ASSERT_NE(bar, nullptr);
        const Rect screen = bar->get<UiRect>()->screenRect();
        const float width = screen.x + screen.w, height = screen.y + screen.h;
        const Rect minimap{0.795f * width, 0, 0.205f * width, 0.31f * height};
        std::vector<GameObject*> castles = s.findWithTag("Enemy Castle");
        castles.push_back(s.find("Player castle"));
        ASSERT_NE(castles.back(), nullptr);
        // A castle's foot is checked at its corners too: a hint over its front wall hides it as well.
        const Vec3 points[] = {{0, 0, 0}, {0, 10, 0}, {-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
        for (GameObject* c : castles) {
            for (const Vec3& at : points) {
                Vec3 p3 = Camera::main(s)->worldToScreenPoint(c->position() + at);
                Vec2 p{p3.x, p3.y};
                SCOPED_TRACE(c->name() + " at " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                             std::to_string(at.z));
                EXPECT_GT(p3.z, 0) << "behind the camera";
                EXPECT_TRUE(p.x > 0 && p.x < width && p.y > 0 && p.y < height) << p.x << ", " << p.y;
                EXPECT_FALSE(minimap.contains(p));
                for (const char* name : hud) {
                    GameObject* o = s.find(name);
                    if (o && o->activeInHierarchy()) {
                        EXPECT_FALSE(o->get<UiRect>()->screenRect().contains(p)) << name;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace bf
