// A value that is not a finite number never enters the battle: the object it
// would reach is stopped and removed with one warning, and units around it
// go on fighting.
#include <functional>
#include <limits>

#include "platform/physics/rigid_body.h"
#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using NonFiniteTest = BattleTest;

// The reproducer: a spawn point too far out for a float (z = 1e39 reads as
// infinity) made enemies at NaN, and the knights' target search then read
// the foe grid at index -1.
TEST_F(NonFiniteTest, EnemySpawnedAtAnInfinitePointIsRemovedAndKnightsFightOn) {
    castle("Enemy castle", "Enemy Castle", {0, 0, 30});
    GameObject* knight = troop("Knight soldier", {0, 0, 0});
    GameObject* near = troop("Enemy soldier", {0, 0, 1});
    ObjectRef lost(troop("Enemy soldier", {0, 0, kInf}));
    step();
    EXPECT_FALSE(lost.live());
    EXPECT_EQ(logLines("is not a finite number; it is stopped and removed"), 1u);
    step(10);
    EXPECT_EQ(unit(knight)->currentTarget.get(), near);
    EXPECT_LT(unit(near)->lives, unit(near)->startLives);
}

TEST_F(NonFiniteTest, UnitMovedToNaNKeepsItsLastPoseAndLeavesWithOneWarning) {
    GameObject* foe = troop("Enemy soldier", {1, 0, 2});
    GameObject* knight = troop("Knight soldier", {0, 0, 0});
    step();
    ObjectRef ref(foe);
    const std::string name = foe->name();
    foe->setPosition({kNaN, 0, 0});
    foe->setRotation(Quat(kNaN, 0, 0, 1));
    foe->setLocalPosition({0, kInf, 0});
    EXPECT_EQ(foe->position(), (Vec3{1, 0, 2}));
    EXPECT_TRUE(allFinite(foe->rotation()));
    step();
    EXPECT_FALSE(ref.live());
    EXPECT_EQ(logLines("'" + name + "' (Enemy): its position is not a finite number"), 1u);
    EXPECT_EQ(logLines("is not a finite number"), 1u);
    // A unit that turns toward a bad point does not catch the fault.
    knight->lookAt({kNaN, 0, 0});
    step();
    EXPECT_TRUE(allFinite(knight->rotation()));
    EXPECT_FALSE(knight->removing());
}

TEST_F(NonFiniteTest, StrengthThatIsNotANumberRemovesUnitOrCastleWithoutReward) {
    GameObject* foe = troop("Enemy soldier", {0, 0, 0});
    GameObject* keep = castle("Enemy castle", "Enemy Castle", {0, 0, 40});
    step();
    ObjectRef unitRef(foe), castleRef(keep);
    const int gold = CharacterManager::gold;
    unit(foe)->lives = kNaN;
    keep->get<Castle>()->lives = kInf;
    step();
    EXPECT_FALSE(unitRef.live());
    EXPECT_FALSE(castleRef.live());
    EXPECT_EQ(CharacterManager::gold, gold);
    EXPECT_EQ(logLines("its strength is not a finite number"), 2u);
}

TEST_F(NonFiniteTest, GoldRewardsHoldAtTheEndsOfThePurseInsteadOfWrapping) {
    GameObject* rich = troop("Enemy soldier", {0, 0, 0});
    GameObject* debt = troop("Enemy soldier", {5, 0, 0});
    step();
    unit(rich)->addGold = 1000000;
    unit(debt)->addGold = -1000000;
    CharacterManager::gold = std::numeric_limits<int>::max() - 10;
    unit(rich)->lives = 0;
    step();
    EXPECT_EQ(CharacterManager::gold, std::numeric_limits<int>::max());
    CharacterManager::gold = std::numeric_limits<int>::min() + 10;
    unit(debt)->lives = 0;
    step();
    EXPECT_EQ(CharacterManager::gold, std::numeric_limits<int>::min());
}

TEST_F(NonFiniteTest, BodyGivenANonFiniteVelocityOrForceIsStoppedAndRemoved) {
    struct Case {
        const char* what;
        std::function<void(RigidBody*)> spoil;
    } cases[] = {
        {"velocity", [](RigidBody* b) { b->setVelocity({kNaN, 0, 0}); }},
        {"force", [](RigidBody* b) { b->addForce({0, kInf, 0}); }},
        {"velocity", [](RigidBody* b) { b->addForce({0, 3e38f, 0}, ForceMode::VelocityChange);
                                        b->addForce({0, 3e38f, 0}, ForceMode::VelocityChange); }},
    };
    for (auto& c : cases) {
        GameObject* o = world.object("Crate", {0, 5, 0});
        o->add<BoxCollider>();
        auto* body = o->add<RigidBody>();
        world.wake(o);
        step();
        ObjectRef ref(o);
        c.spoil(body);
        step(2);
        EXPECT_FALSE(ref.live()) << c.what;
        EXPECT_TRUE(log::contains(std::string("'Crate' (Untagged): its ") + c.what + " is not a finite number")) << c.what;
        log::clearCapture();
    }
}

}  // namespace
}  // namespace bf::test
