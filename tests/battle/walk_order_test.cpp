// Walk orders: a click on the battle ground sends a selected unit there, on
// desktop with the secondary button and on touch in move mode, over the
// real navigation mesh.
#include "controls/mobile.h"
#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

// Stands in for the bowmen's behaviour: the unit only asks whether it is there.
class archer : public Behaviour {
    BF_BEHAVIOUR(archer)
};

struct Field : Battle {
    Camera* cam = nullptr;
    GameObject* marker = nullptr;
    explicit Field(bool touch = false) {
        ground(60);
        cam = camera({0, 40, -30}, {0, 0, 0});
        marker = world.object("target");
        marker->setActive(false);
        CharacterManager::target = marker;
        if (touch) world.object("Mobile");
    }
    Vec2 screenOf(Vec3 p) const {
        Vec3 s = cam->worldToScreenPoint(p);
        return {s.x, s.y};
    }
};

TEST(WalkOrder, FollowsTheDesktopAndTouchControls) {
    struct Case {
        const char* what;
        bool touch;
        bool moveMode;
        bool selected;
        PointerButton button;
        bool order;
    };
    const Case cases[] = {
        {"desktop, secondary button", false, false, true, PointerButton::Secondary, true},
        {"desktop, primary button", false, false, true, PointerButton::Primary, false},
        {"desktop, not selected", false, false, false, PointerButton::Secondary, false},
        {"touch, secondary button", true, true, true, PointerButton::Secondary, false},
        {"touch, primary, not in move mode", true, false, true, PointerButton::Primary, false},
        {"touch, primary, move mode", true, true, true, PointerButton::Primary, true},
    };
    const Vec3 point{6, 0, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f(c.touch);
        Mobile::selectionModeMove = c.moveMode;
        GameObject* k = f.troop("Knight soldier", {-10, 0, -5});
        f.step();
        Character* ch = f.unit(k);
        ch->selected = c.selected;
        f.press(c.button, f.screenOf(point));
        EXPECT_EQ(ch->goingToClickedPos, c.order);
        EXPECT_EQ(f.marker->activeSelf(), c.order);
        if (!c.order) continue;
        EXPECT_NEAR(distance(ch->targetPosition, point), 0, 0.05);
        EXPECT_NEAR(distance(f.marker->position(), point), 0, 0.05);
        EXPECT_NEAR(distance(k->get<NavAgent>()->destination(), point), 0, 0.3);
        EXPECT_FALSE(k->get<Animator>()->getBool("Attacking"));
    }
}

TEST(WalkOrder, AClickOffTheBattleGroundGivesNoOrder) {
    Field f;
    GameObject* rock = f.world.object("Rock", {0, 1, 0});
    rock->add<BoxCollider>()->size = {4, 2, 4};
    f.world.wake(rock);
    GameObject* k = f.troop("Knight soldier", {-10, 0, -5});
    f.step();
    f.unit(k)->selected = true;
    f.press(PointerButton::Secondary, f.screenOf({0, 2, 0}));
    EXPECT_FALSE(f.unit(k)->goingToClickedPos);
    EXPECT_FALSE(f.marker->activeSelf());
}

// The unit walks to the point ignoring a foe it was striking, and the walk
// ends once it is within its stopping distance + 1.0; an archer walks with a
// stopping distance of 2.0 and gets its own back on arrival.
TEST(WalkOrder, EndsWithinStoppingDistancePlusOneAndArchersWalkWithTwo) {
    struct Case {
        const char* tmpl;
        bool isArcher;
        float walkStop;  // 0: its own
    };
    const Case cases[] = {{"Knight soldier", false, 0}, {"Knight archer", true, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        Field f;
        GameObject* foe = f.troop("Enemy soldier", {0, 0, 0});
        f.unit(foe)->damage = 0;
        f.unit(foe)->minAttackDistance = 0;  // stays put
        GameObject* u = f.troop(c.tmpl, {1, 0, 0});
        if (c.isArcher && !u->get("archer")) u->add<archer>();
        auto* agent = u->get<NavAgent>();
        Character* ch = f.unit(u);
        const float ownStop = agent->stoppingDistance;
        const float walkStop = c.walkStop > 0 ? c.walkStop : ownStop;
        f.step(3);
        ASSERT_EQ(agent->stoppingDistance, ownStop);
        ASSERT_LT(f.unit(foe)->lives, f.unit(foe)->startLives);  // it was being struck

        const Vec3 point{-14, 0, 12};
        ch->selected = true;
        f.press(PointerButton::Secondary, f.screenOf(point));  // the order comes last in that frame
        ASSERT_TRUE(ch->goingToClickedPos);
        const float foeLives = f.unit(foe)->lives;
        const Vec3 from = u->position();
        int frames = 0;
        while (ch->goingToClickedPos && frames < 1500) {
            EXPECT_EQ(agent->stoppingDistance, walkStop);
            f.step();
            ++frames;
        }
        ASSERT_FALSE(ch->goingToClickedPos) << "never arrived";
        EXPECT_EQ(agent->stoppingDistance, ownStop);
        EXPECT_GT(distance(from, u->position()), 15);
        const float left = distance(u->position(), point);
        EXPECT_LT(left, walkStop + 1.0f);
        EXPECT_GT(left, walkStop - 0.25f);
        EXPECT_FLOAT_EQ(f.unit(foe)->lives, foeLives);
    }
}

}  // namespace
}  // namespace bf::test
