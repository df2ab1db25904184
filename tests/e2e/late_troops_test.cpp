// Troops placed after Play on level 1: they join the running battle at once,
// strike, can fall, and the battle still comes to an end.
#include <gtest/gtest.h>

#include <vector>

#include "battle/character.h"
#include "battle/character_manager.h"
#include "battle/manager.h"
#include "platform/anim/animator.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "tests/e2e/level_one.h"

namespace bf {
namespace {

constexpr double kDt = test::LevelOne::kDt;
using Level1 = test::LevelOne;

TEST(LateTroops, JoinTheRunningBattleFightFallAndTheBattleEnds) {
    Level1 l;
    ASSERT_TRUE(l.ok);
    l.clickField({0, 0, -26});
    ASSERT_EQ(l.placed().size(), 1u);
    l.w.scene().find("Manager")->get<Manager>()->Play();
    l.w.step(1, kDt);

    // Spend the rest of the gold on soldiers while the battle runs.
    const int before = CharacterManager::gold;
    for (int i = 0; CharacterManager::gold >= 50 && i < 30; ++i)
        l.clickField({-10.0f + 2.0f * static_cast<float>(i % 10), 0, -24.0f + 2.0f * static_cast<float>(i / 10)});
    std::vector<ObjectRef> late = l.placed();
    late.erase(late.begin());
    ASSERT_GE(late.size(), 10u);
    EXPECT_EQ(CharacterManager::gold, before - 50 * static_cast<int>(late.size()));
    for (ObjectRef& r : late) {
        EXPECT_TRUE(r->get<Character>()->enabled());
        EXPECT_TRUE(r->get<Animator>()->enabled());
    }

    // A wounded one falls in its own next step, which an inert troop never takes.
    ObjectRef wounded = late.back();
    late.pop_back();
    wounded->get<Character>()->lives = 0.5f;
    l.w.step(1, kDt);
    EXPECT_FALSE(wounded.live()) << "a late troop must be mortal";

    bool struck = false;
    double t = 0;
    for (; t < 300 && !Manager::victory && !Manager::gameOver; t += kDt) {
        l.w.step(1, kDt);
        for (ObjectRef& r : late)
            if (GameObject* o = r.get(); o && o->get<Animator>()->getBool("Attacking")) struck = true;
    }
    EXPECT_TRUE(struck);
    EXPECT_TRUE(Manager::victory || Manager::gameOver) << "no result after " << t << " s";
}

}  // namespace
}  // namespace bf
