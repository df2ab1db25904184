// The army command's bomb (charge, aiming, the kill circle) and the
// selection of own units with a dragged rectangle.
#include <gtest/gtest.h>

#include "platform/render/light.h"
#include "platform/ui/button.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "tests/battle/army_fixture.h"

namespace bf {
namespace {

using test::Army;

// Drives the bomb and the drag selection through whole frames of the fixture scene, then reads the
// command, the units and the GUI. Running 1.1 seconds passes the fixture's one-second charge, so a
// bomb test can aim at once; aiming follows a pointer that is up, and a press drops the bomb or,
// over the UI, cancels the aiming. The selection tests drag over units whose screen points supply
// the rectangle's corners, so its edges are tested exactly.
void charge(Army& a) { a.w.run(1.1); }

TEST(ArmyBomb, ChargesOverTimeAndOnlyThenTheButtonWorks) {
    Army a;
    Button* button = a.find("Bomb button")->get<Button>();
    Image* bar = a.find("Loading bar")->get<Image>();
    a.w.run(0.5);
    EXPECT_NEAR(bar->fillAmount, 0.5f, 0.03f);
    EXPECT_EQ(bar->color, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(button->interactable);
    a.tap(a.rectOf(a.find("Bomb button")).center());
    EXPECT_FALSE(a.command->isPlacingBomb);  // the click is ignored
    // With the earlier 0.5 seconds this makes at least 1.6 seconds of charging, yet progress must
    // read 1, so it has to stop at full.
    charge(a);
    EXPECT_FLOAT_EQ(a.command->bombProgress, 1);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1);
    EXPECT_EQ(bar->color, (Color{0, 1, 1, 1}));
    EXPECT_TRUE(button->interactable);
    a.tap(a.rectOf(a.find("Bomb button")).center());
    EXPECT_TRUE(a.command->isPlacingBomb);
}

TEST(ArmyBomb, AimingLightFollowsThePointerHighAbove) {
    Army a;
    charge(a);
    a.command->placeBomb();
    const Vec3 spot{-7, 0, 5};
    // The button stays up: a press here would drop the bomb and remove the marker before it could
    // be read.
    a.frame(a.screenOf(spot), false);
    GameObject* marker = a.find("Bomb range");
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR(marker->position().x, spot.x, 1e-3);
    EXPECT_FLOAT_EQ(marker->position().y, 75);
    EXPECT_NEAR(marker->position().z, spot.z, 1e-3);
    EXPECT_FLOAT_EQ(marker->getInChildren<Light>()->spotAngle, 20);
}

TEST(ArmyBomb, KillsEnemiesWithinHalfItsRangeAndNoOwnUnits) {
    Army a;
    charge(a);
    const Vec3 p = a.hitAt(a.centre).point;
    // BombRange is 20, so the kill radius is 10: an offset of exactly 10 still dies, while 10.01
    // survives.
    Character* atEdge = a.unit("Enemy at the edge", "Enemy", {p.x + 10, p.y, p.z});
    Character* beyond = a.unit("Enemy beyond", "Enemy", {p.x, p.y, p.z + 10.01f});
    Character* own = a.unit("Own unit", "Knight", {p.x + 1, p.y, p.z});
    a.w.step();
    a.command->placeBomb();
    a.tap(a.centre);
    EXPECT_EQ(atEdge->lives, 0);
    EXPECT_EQ(beyond->lives, 100);
    EXPECT_EQ(own->lives, 100);
    EXPECT_EQ(a.spawned("Bomb explosion"), 1);
    EXPECT_NEAR(distance(a.find("Bomb explosion")->position(), p), 0, 1e-4);
    EXPECT_FALSE(a.command->isPlacingBomb);
    EXPECT_EQ(a.find("Bomb range"), nullptr);
    EXPECT_LT(a.command->bombProgress, 0.05f);  // charging again from 0
    EXPECT_EQ(a.placedTroops(), 0u);            // the same press places no troop
    EXPECT_EQ(CharacterManager::gold, 100);
}

TEST(ArmyBomb, FallsOnAnyColliderEvenOffTheGround) {
    Army a;
    charge(a);
    // The tap hits the rock's top at (15, 2, 0), three units from this enemy and so within the
    // radius of 10.
    Character* enemy = a.unit("Enemy on the rock", "Enemy", {15, 2, 3});
    a.command->placeBomb();
    a.tap(a.screenOf({15, 2, 0}));
    EXPECT_EQ(a.spawned("Bomb explosion"), 1);
    EXPECT_NEAR(a.find("Bomb explosion")->position().y, 2, 1e-3);
    EXPECT_EQ(enemy->lives, 0);
}

TEST(ArmyBomb, APressOverTheUiCancelsTheAiming) {
    Army a;
    charge(a);
    a.command->placeBomb();
    // Aiming has to be visibly under way first, or the missing marker after the tap would prove
    // nothing.
    a.frame(a.centre, false);
    ASSERT_NE(a.find("Bomb range"), nullptr);
    Character* enemy = a.unit("Enemy", "Enemy", a.hitAt(a.centre).point);
    a.tap(a.rectOf(a.find("Character selection button")).center());  // the ground lies behind it
    EXPECT_FALSE(a.command->isPlacingBomb);
    EXPECT_EQ(a.find("Bomb range"), nullptr);
    EXPECT_EQ(a.spawned("Bomb explosion"), 0);
    EXPECT_EQ(enemy->lives, 100);
    // Cancelling costs nothing: the full charge is kept, whereas a dropped bomb starts again from
    // 0.
    EXPECT_FLOAT_EQ(a.command->bombProgress, 1);
}

// Five units around the origin and one outside: the drag's corners lie on
// the screen points of the left and top units and the right and bottom ones.
struct Selection : Army {
    // The units have to exist before the corners are worked out, and selection mode is entered
    // last, so a test can drag at once. The outside unit at x 8 is beyond the right edge at x 5.
    Selection() {
        left = unit("Left", "Knight", {-5, 0, 0});
        right = unit("Right", "Knight", {5, 0, 0});
        top = unit("Top", "Knight", {0, 0, 4});
        bottom = unit("Bottom", "Knight", {0, 0, -4});
        inside = unit("Inside", "Knight", {0, 0, 0});
        outside = unit("Outside", "Knight", {8, 0, 0});
        w.step();  // their start steps
        outside->selected = true;
        const Vec2 l = screenOf(left->gameObject().position()), r = screenOf(right->gameObject().position());
        const Vec2 t = screenOf(top->gameObject().position()), b = screenOf(bottom->gameObject().position());
        // Each corner mixes two units: x from one, y from the other. Screen y grows upwards here,
        // so the top unit has the larger y.
        topLeft = {l.x, t.y};
        bottomRight = {r.x, b.y};
        command->selectCharacters();
    }
    // Presses at one point, moves with the button held, then releases. The boxes are read before
    // the release, because that frame draws none. `guiRect` changes only when a box was drawn, so
    // check `drawn` before reading it.
    void drag(Vec2 from, Vec2 to) {
        frame(from, true);
        frame(to, true);
        const auto& boxes = w.engine().gui().boxes();
        drawn = !boxes.empty();
        if (drawn) guiRect = boxes.front().rect;
        frame(to, false);
    }
    Character *left, *right, *top, *bottom, *inside, *outside;
    Vec2 topLeft, bottomRight;
    bool drawn = false;
    Rect guiRect;
};

TEST(ArmySelection, RectangleTakesLeftAndTopEdgesButNotRightAndBottom) {
    for (bool fromTopLeft : {true, false}) {
        SCOPED_TRACE(fromTopLeft ? "top left to bottom right" : "bottom right to top left");
        Selection s;
        ASSERT_LT(s.topLeft.x, s.bottomRight.x);
        ASSERT_GT(s.topLeft.y, s.bottomRight.y);
        if (fromTopLeft) s.drag(s.topLeft, s.bottomRight);
        else s.drag(s.bottomRight, s.topLeft);
        // The GUI counts y down from the top of the 720-pixel screen and the pointer counts it up
        // from the bottom, so a corner at pointer height 500 has GUI y 220. Both drag directions
        // must give this one rectangle with positive sizes.
        const Rect expected{s.topLeft.x, 720 - s.topLeft.y, s.bottomRight.x - s.topLeft.x, s.topLeft.y - s.bottomRight.y};
        ASSERT_TRUE(s.drawn);
        EXPECT_EQ(s.guiRect, expected);
        EXPECT_TRUE(s.left->selected);
        EXPECT_TRUE(s.top->selected);
        EXPECT_TRUE(s.inside->selected);
        EXPECT_FALSE(s.right->selected);
        EXPECT_FALSE(s.bottom->selected);
        EXPECT_TRUE(s.outside->selected);  // outside the rectangle: keeps its flag
        EXPECT_TRUE(s.w.engine().gui().boxes().empty());  // released: no rectangle drawn
        EXPECT_EQ(s.placedTroops(), 0u);
    }
}

TEST(ArmySelection, KeyXClearsTheSelectionAndLeavingTheModeHidesTheMarker) {
    Selection s;
    EXPECT_EQ(s.cursor(), "Cursor select");
    EXPECT_EQ(s.find("Character selection button")->get<Image>()->color, (Color{0, 1, 1, 1}));
    s.drag(s.topLeft, s.bottomRight);
    s.pressKey("x");
    EXPECT_FALSE(s.left->selected);
    // The drag leaves this unit alone, so the key must clear flags beyond the last rectangle too.
    EXPECT_FALSE(s.outside->selected);
    EXPECT_TRUE(CharacterManager::selectionMode);

    s.drag(s.topLeft, s.bottomRight);
    ASSERT_TRUE(s.left->selected);
    CharacterManager::target->setActive(true);  // a unit was sent somewhere
    s.pressKey("space");
    EXPECT_FALSE(CharacterManager::selectionMode);
    EXPECT_FALSE(s.left->selected);
    EXPECT_FALSE(s.inside->selected);
    EXPECT_FALSE(CharacterManager::target->activeSelf());
    EXPECT_EQ(s.cursor(), "Cursor");
    EXPECT_EQ(s.find("Character selection button")->get<Image>()->color, (Color{1, 1, 1, 1}));

    // Out of selection mode a drag selects nobody.
    s.drag(s.topLeft, s.bottomRight);
    EXPECT_FALSE(s.drawn);
    EXPECT_FALSE(s.inside->selected);
}

TEST(ArmySelection, TheButtonSwitchesTheModeAndTheTargetStartsHidden) {
    Army a;
    // The marker is inactive from the start, but its reference must be live, as the next line
    // calls through it.
    ASSERT_TRUE(CharacterManager::target.live());
    EXPECT_FALSE(CharacterManager::target->activeSelf());
    EXPECT_EQ(a.cursor(), "Cursor");
    a.tap(a.rectOf(a.find("Character selection button")).center());
    EXPECT_TRUE(CharacterManager::selectionMode);
    a.tap(a.rectOf(a.find("Character selection button")).center());
    EXPECT_FALSE(CharacterManager::selectionMode);
}

}  // namespace
}  // namespace bf
