/*
 * Prints the command's knight list, its `visible` and `isDown` flags and the first GUI box while a
 * pressed pointer moves from (500, 500) to (800, 200) in selection mode.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "platform/ui/gui.h"
#include "tests/battle/army_fixture.h"
namespace bf { namespace {
TEST(ArmyDbg, X) {
    test::Army a;
    auto* c = a.unit("Inside", "Knight", {0,0,0});
    a.w.step();
    a.command->selectCharacters();
    printf("knights=%zu count=%zu sel=%d\n", a.command->knights.size(), a.w.scene().countWithTag("Knight"), CharacterManager::selectionMode);
    a.frame({500, 500}, true);
    printf("visible=%d isDown=%d knights=%zu\n", a.command->visible, a.command->isDown, a.command->knights.size());
    a.frame({800, 200}, true);
    auto& b = a.w.engine().gui().boxes();
    // Zeros are printed for the rectangle when no box was drawn, since the first element may not
    // be read then.
    printf("boxes=%zu rect=%f %f %f %f sel=%d\n", b.size(), b.empty()?0:b[0].rect.x, b.empty()?0:b[0].rect.y, b.empty()?0:b[0].rect.w, b.empty()?0:b[0].rect.h, c->selected);
    Vec2 p = a.screenOf({0,0,0});
    printf("screen %f %f\n", p.x, p.y);
}
}}
