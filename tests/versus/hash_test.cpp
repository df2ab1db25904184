// The battle state hash covers the two-player units, castles and both
// players' gold, and two runs of the same two-player battle hash alike.
#include <gtest/gtest.h>

#include <functional>

#include "shared/state_hash.h"
#include "tests/versus/versus_world.h"

namespace bf::test {
namespace {

TEST(VersusHash, EachDecidingChangeChangesTheHash) {
    Versus v;
    CharacterMultiplayer* a = v.unit(1, {-20, 0, 0});
    CharacterMultiplayer* b = v.unit(2, {20, 0, 0});
    // The units pick their targets in this frame. The target case needs one to clear and to put
    // back, which is asserted before the loop.
    v.step();
    const uint64_t base = battleStateHash(v.scene());
    const float lives = a->lives;
    const float gold2 = v.command(2).gold;
    Castle* castle = v.castle(2, "1");
    // No frame runs between a change and its hash, so the difference comes from that one value.
    // Each undo must restore it exactly, or the next case would start from another state.
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"lives", [&] { a->lives -= 0.5f; }, [&] { a->lives = lives; }},
        {"target", [&] { a->currentTarget = ObjectRef{}; }, [&] { a->currentTarget = &b->gameObject(); }},
        {"castle", [&] { castle->lives -= 1; }, [&] { castle->lives += 1; }},
        {"player 2's gold", [&] { v.command(2).gold = gold2 + 1; }, [&] { v.command(2).gold = gold2; }},
    };
    ASSERT_EQ(a->currentTarget.get(), &b->gameObject());
    for (auto& c : cases) {
        c.change();
        EXPECT_NE(battleStateHash(v.scene()), base) << c.what;
        c.undo();
        EXPECT_EQ(battleStateHash(v.scene()), base) << c.what << " undone";
    }
}

TEST(VersusHash, TheSameBattleTwiceHashesAlikeEveryFrame) {
    std::vector<uint64_t> first;
    // The first run records 300 hashes, 6 seconds of battle, and the second, in a fresh world,
    // must match them one by one.
    for (int run = 0; run < 2; ++run) {
        Versus v;
        for (int i = 0; i < 4; ++i) {
            // For i = 3 the units stand at (-19, 0, 6) and (19, 0, -6), with player 2's types
            // going 0, 1, 2, 0.
            v.unit(1, {-10.0f - 3 * i, 0, 2.0f * i});
            v.unit(2, {10.0f + 3 * i, 0, -2.0f * i}, i % 3);
        }
        for (int f = 0; f < 300; ++f) {
            v.step();
            if (run == 0) first.push_back(battleStateHash(v.scene()));
            else ASSERT_EQ(battleStateHash(v.scene()), first[static_cast<size_t>(f)]) << "frame " << f;
        }
    }
    // A hash that never changed would pass the loop above.
    EXPECT_NE(first.front(), first.back());
}

}  // namespace
}  // namespace bf::test
