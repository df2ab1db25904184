// The battle state hash sees every change that decides a battle, and only those.
#include "shared/state_hash.h"

#include <cmath>

#include "shared/tags.h"
#include "tests/battle/battle_world.h"

namespace bf {
namespace {

// Builds the same small battle each time it is constructed: two troops 30 units apart and a castle
// 30 units beyond the second. The repeat-run test depends on that sameness.
struct HashWorld : test::Battle {
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    GameObject* fort = nullptr;
    HashWorld() {
        ground(80);
        a = troop("Knight soldier", {0, 0, 0});
        b = troop("Enemy soldier", {0, 0, 30});
        fort = castle("Fort", tags::kEnemyCastle, {0, 0, 60}, 500);
    }
    uint64_t hash() { return battleStateHash(scene()); }
};

// One base hash serves all cases, so each undo has to restore the exact old value; a leftover
// change would make the later cases fail too.
TEST(StateHash, EachDecidingChangeChangesTheHash) {
    HashWorld w;
    const uint64_t base = w.hash();
    EXPECT_EQ(w.hash(), base) << "hashing changes nothing";

    struct Case {
        const char* what;
        std::function<void()> change, undo;
    };
    Character* ca = test::Battle::unit(w.a);
    const Vec3 pos = w.a->position();
    const Quat rot = w.a->rotation();
    const float lives = ca->lives;
    auto* fortCastle = w.fort->get<Castle>();
    const int gold = CharacterManager::gold;
    // The lambdas capture by reference and use the saved locals above, which outlive this list.
    // nextafter moves lives by the smallest float step towards zero.
    std::vector<Case> cases = {
        {"position", [&] { w.a->setPosition({pos.x + 0.001f, pos.y, pos.z}); }, [&] { w.a->setPosition(pos); }},
        {"rotation", [&] { w.a->setRotation(Quat::angleAxis(1, Vec3::up())); }, [&] { w.a->setRotation(rot); }},
        {"lives by one step", [&] { ca->lives = std::nextafter(lives, 0.f); }, [&] { ca->lives = lives; }},
        {"target", [&] { ca->currentTarget = w.b; }, [&] { ca->currentTarget = ObjectRef{}; }},
        {"castle", [&] { fortCastle->lives -= 1; }, [&] { fortCastle->lives += 1; }},
        {"gold", [&] { CharacterManager::gold = gold + 5; }, [&] { CharacterManager::gold = gold; }},
    };
    for (auto& c : cases) {
        c.change();
        EXPECT_NE(w.hash(), base) << c.what;
        c.undo();
        EXPECT_EQ(w.hash(), base) << c.what << " undone";
    }
    // This comes last because nothing switches the unit back on.
    w.b->setActive(false);
    EXPECT_NE(w.hash(), base) << "a unit gone";
}

// The first run records 150 hashes and the second, in a fresh world, must match them frame by
// frame.
TEST(StateHash, TwoRunsOfTheSameBattleHashAlikeEveryFrame) {
    std::vector<uint64_t> first;
    for (int run = 0; run < 2; ++run) {
        HashWorld w;
        for (int i = 0; i < 150; ++i) {
            w.step();
            if (run == 0) first.push_back(w.hash());
            else ASSERT_EQ(w.hash(), first[i]) << "frame " << i;
        }
    }
    // Without this, a hash that never changed would pass the loop.
    EXPECT_NE(first.front(), first.back()) << "the units moved";
}

}  // namespace
}  // namespace bf
