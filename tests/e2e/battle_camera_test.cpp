// The camera during a battle on level 1: the start framing stands until Play,
// then the camera glides down over the army at the same angle and keeps it in
// the middle of the view, until the player moves the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/manager.h"
#include "controls/battle_camera.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "tests/e2e/level_one.h"

namespace bf {
namespace {

constexpr double kDt = test::LevelOne::kDt;

// Level 1 with three soldiers placed in front of the castle.
struct Level1 : test::LevelOne {
    Level1() {
        if (!ok) return;
        cam = w.scene().find("Main Camera");
        for (float x : {-4.0f, 0.0f, 4.0f}) clickField({x, 0, -26});
    }
    Vec3 army() {
        Vec3 sum;
        auto knights = w.scene().findWithTag("Knight");
        for (GameObject* k : knights) sum = sum + k->position();
        return sum * (1.0f / knights.size());
    }
    void play() { w.scene().find("Manager")->get<Manager>()->Play(); }
    GameObject* cam = nullptr;
};

TEST(BattleCamera, GlidesDownOverTheArmyOnceTheBattleRuns) {
    Level1 l;
    ASSERT_TRUE(l.ok);
    ASSERT_NE(l.cam, nullptr);
    ASSERT_EQ(l.w.scene().findWithTag("Knight").size(), 3u);
    const Vec3 start = l.cam->position();
    const Vec3 look = l.cam->forward();
    l.w.step(20, kDt);
    EXPECT_EQ(l.cam->position(), start) << "the start framing stands until Play";

    l.play();
    l.w.step(80, kDt);  // 4 s: the army marches on
    const Vec3 army = l.army();
    EXPECT_LT((l.cam->position() - army).length(), 0.5f * (start - army).length()) << "closer to the fight";
    EXPECT_NEAR(l.cam->position().y - army.y, 40, 4);
    EXPECT_LT((l.cam->forward() - look).length(), 1e-4f) << "same angle";
    Camera* c = Camera::main(l.w.scene());
    const Vec3 s = c->worldToScreenPoint(army);
    const Rect view = c->pixelRect();
    EXPECT_NEAR((s.x - view.x) / view.w, 0.5f, 0.1f);
    EXPECT_NEAR((s.y - view.y) / view.h, 0.5f, 0.15f);
}

TEST(BattleCamera, LetsGoForGoodOnceThePlayerMovesIt) {
    Level1 l;
    ASSERT_TRUE(l.ok);
    l.play();
    l.w.step(40, kDt);
    const Vec3 mine = l.cam->position() + Vec3{12, 0, 5};
    l.cam->setPosition(mine);  // a pan by the keys or the touch panel
    l.w.step(60, kDt);
    EXPECT_EQ(l.cam->position(), mine);
}

TEST(BattleCamera, StartViewGoesBackToTheStartFramingAndStaysThere) {
    Level1 l;
    ASSERT_TRUE(l.ok);
    const Vec3 start = l.cam->position();
    l.play();
    l.w.step(40, kDt);
    ASSERT_NE(l.cam->position(), start);
    l.cam->get<BattleCamera>()->startView();
    l.w.step(60, kDt);
    EXPECT_EQ(l.cam->position(), start);
}

}  // namespace
}  // namespace bf
