// Castles: falling at 0, the broken copy and its yaw, removal at the end of
// the frame.
#include <cmath>

#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

// Reads a castle's strength in its own per-frame step, after the castle's:
// what a battle manager summing the strengths would see.
class StrengthProbe : public Behaviour {
    BF_BEHAVIOUR(StrengthProbe)
public:
    ComponentRef<Castle> castle;
    std::vector<float> seen;
    void update() override {
        if (Castle* c = castle.get()) seen.push_back(c->lives);
    }
};

class CastleTest : public BattleTest {
protected:
    // A castle from the real templates, named and turned as a scene would.
    GameObject* placed(const std::string& tmpl, const std::string& name, Vec3 pos, Vec3 euler) {
        GameObject* o = scene().spawn(*engine().templates().find(tmpl), pos, Quat::euler(euler));
        o->setName(name);
        return o;
    }
    GameObject* broken(const std::string& tmpl) {
        for (GameObject* o : scene().allObjects())
            if (o->sourceTemplate() && o->sourceTemplate()->name() == tmpl) return o;
        return nullptr;
    }
};

TEST_F(CastleTest, FallsAtZeroOrBelowAndShowsZeroInTheFrameOfItsFall) {
    struct Case {
        float lives;
        bool falls;
        StrengthProbe* probe = nullptr;
        ObjectRef ref{};
    };
    std::vector<Case> cases{{0.0f, true}, {-37.5f, true}, {0.001f, false}};
    for (Case& c : cases) {
        GameObject* o = castle("Keep", "Enemy Castle", {0, 0, 0}, c.lives);
        c.ref = o;
        // Made after the castle, so its step runs after the castle's.
        GameObject* p = world.object("probe");
        c.probe = p->add<StrengthProbe>();
        c.probe->castle = o->get<Castle>();
        world.wake(p);
    }
    step();
    for (Case& c : cases) {
        SCOPED_TRACE(c.lives);
        ASSERT_EQ(c.probe->seen.size(), 1u);
        EXPECT_EQ(c.probe->seen[0], c.falls ? 0.0f : c.lives);
        EXPECT_EQ(c.ref.live(), !c.falls);
    }
    step(10);
    EXPECT_TRUE(cases[2].ref.live());
}

TEST_F(CastleTest, BrokenCopyKeepsOnlyTheYawExceptGatesWhichStandAtNinety) {
    struct Case {
        const char* name;
        const char* tmpl;
        const char* brokenTmpl;
        float expectedYaw;
    };
    const Vec3 pos{4, 0.5f, -7};
    const Vec3 turned{10, 30, 5};  // pitch, yaw, roll of the standing structure
    for (Case c : {Case{"Enemy castle", "Enemy castle", "Enemy castle broken", 30},
                   Case{"Castle gate", "Enemy castle gate", "Enemy castle gate broken", 90},
                   Case{"1", "Player castle", "Player castle broken", 90},
                   Case{"Castle gate west", "Player castle gate", "Player castle gate broken", 30}}) {
        SCOPED_TRACE(c.name);
        log::clearCapture();
        GameObject* o = placed(c.tmpl, c.name, pos, turned);
        ObjectRef ref(o);
        o->get<Castle>()->lives = 0;
        step();
        EXPECT_FALSE(ref.live());
        GameObject* b = broken(c.brokenTmpl);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parent(), nullptr);
        EXPECT_NEAR(distance(b->position(), pos), 0, 1e-4);
        Vec3 e = b->eulerAngles();
        EXPECT_NEAR(e.y, c.expectedYaw, 1e-3);
        EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 1e-3);
        EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3);
        scene().remove(b);
        step();
    }
    EXPECT_EQ(logLines("error"), 0u) << ::testing::PrintToString(log::last(5));
}

TEST_F(CastleTest, WithoutFractureItIsRemovedAndLeavesNothing) {
    GameObject* o = castle("Tower", "Enemy Castle", {0, 0, 0}, 5);
    ObjectRef ref(o);
    size_t before = scene().objectCount();
    step();
    EXPECT_TRUE(ref.live());
    o->get<Castle>()->lives -= 5;
    step();
    EXPECT_FALSE(ref.live());
    EXPECT_EQ(scene().objectCount(), before - 1);
    EXPECT_TRUE(scene().spawnedCounts().empty());
}

}  // namespace
}  // namespace bf::test
