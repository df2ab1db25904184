// The troop templates as data: every troop type of both sides loads without
// a complaint, has what a unit needs, and fights the other side.
#include "platform/render/particle_effect.h"
#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

TEST(TroopTemplates, EveryTroopOfBothSidesIsCompleteAndFightsTheOtherSide) {
    struct Side {
        const char* tag;
        const char* foe;
        const char* castleTag;
    };
    const Side sides[] = {{"Knight", "Enemy", "Enemy Castle"}, {"Enemy", "Knight", "Player Castle"}};
    const char* kinds[] = {"soldier", "spearman", "archer", "gunner", "wizard", "skeleton"};
    Battle b;
    b.ground(60);
    float x = -26;
    for (const Side& side : sides)
        for (const char* kind : kinds) {
            const std::string name = std::string(side.tag) + " " + kind;
            SCOPED_TRACE(name);
            const Template* t = b.engine().templates().find(name);
            ASSERT_NE(t, nullptr);
            GameObject* o = b.scene().spawn(*t, {x += 4, 0, 0}, Quat::identity());
            Character* c = o->get<Character>();
            ASSERT_NE(c, nullptr);
            // Placed troops wait for the battle to begin; raised skeletons and
            // released enemies fight at once.
            const bool waitsForPlay = side.tag == std::string("Knight") && kind != std::string("skeleton");
            EXPECT_EQ(c->enabled(), !waitsForPlay);
            c->setEnabled(true);
            b.step();
            EXPECT_TRUE(c->ready());
            EXPECT_TRUE(o->compareTag(side.tag));
            EXPECT_EQ(c->attackTag, side.foe);
            EXPECT_EQ(c->attackCastleTag, side.castleTag);
            // Gold rewards killing enemies: losing own troops must never pay.
            if (side.tag == std::string("Knight")) EXPECT_EQ(c->addGold, 0);
            else EXPECT_GT(c->addGold, 0);
            EXPECT_TRUE(c->dieParticles);
            EXPECT_TRUE(c->attackSound);
            EXPECT_TRUE(c->dustEffect);
            // A unit must be able to come within striking distance of what it chases.
            EXPECT_LT(o->get<NavAgent>()->stoppingDistance, c->minAttackDistance);
            EXPECT_EQ(c->wizard, kind == std::string("wizard"));
            if (c->wizard) {
                EXPECT_EQ(c->skeleton.name, std::string(side.tag) + " skeleton");
                EXPECT_GT(c->skeletonAmount, 0);
                ASSERT_TRUE(c->spawnEffect.live());
                EXPECT_NE(c->spawnEffect->get<ParticleEffect>(), nullptr);
            }
        }
    EXPECT_EQ(Battle::logLines("error"), 0u) << ::testing::PrintToString(log::last(10));
    EXPECT_EQ(Battle::logLines("warning"), 0u) << ::testing::PrintToString(log::last(10));
}

}  // namespace
}  // namespace bf::test
