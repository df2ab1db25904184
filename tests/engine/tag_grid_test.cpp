// The tag grid answers what a scan of every object in scene order answers.
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/tag_grid.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Checks a per-tag index of scene objects against plain distance loops and hand-computed
// distances. Its two queries answer with an index, here the order of creation, or -1 when nothing
// qualifies, and object() turns an index back into the object. The first test compares both
// queries with a linear scan, the second moves, reparents and hides objects between queries, and
// the third passes points with NaN or infinite coordinates. The second test fetches the grid
// through tagGrid() again after each change, so what it checks is the grid the scene hands out at
// that moment.
TEST(TagGrid, MatchesAScanInSceneOrder) {
    test::World w;
    Random rng(7);
    std::vector<GameObject*> objs;
    for (int i = 0; i < 400; ++i) {
        // Clusters with exact duplicates, so ties and near ties happen.
        float x = static_cast<float>(rng.rangeInt(0, 40)) * (i % 3 == 0 ? 1.0f : 0.37f) - 10;
        float z = static_cast<float>(rng.rangeInt(0, 40)) * 0.5f - 60;
        GameObject* o = w.object("u", {x, static_cast<float>(rng.rangeInt(0, 3)), z});
        o->setTag("Enemy");
        objs.push_back(o);
    }
    for (int q = 0; q < 300; ++q) {
        Vec3 p{static_cast<float>(rng.range(-30.0f, 30.0f)), 0, static_cast<float>(rng.range(-80.0f, 0.0f))};
        if (q % 10 == 0) p = objs[static_cast<size_t>(q)]->position();  // on top of one
        const TagGrid& g = w.scene().tagGrid("Enemy");
        int scanFirst = -1, scanNearest = -1;
        float best = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < objs.size(); ++i) {
            float d = distance(p, objs[i]->position());
            // The radius is inclusive and the lowest index wins, even when a later object is
            // closer.
            if (scanFirst < 0 && d <= 2.0f) scanFirst = static_cast<int>(i);
            // The strict comparison keeps the earliest of equally near objects: with objects 3 and
            // 9 both 1.5 away, scanNearest stays 3, and the grid has to settle ties the same way.
            if (d < best) {
                best = d;
                scanNearest = static_cast<int>(i);
            }
        }
        ASSERT_EQ(g.firstWithin(p, 2.0f), scanFirst) << q;
        ASSERT_EQ(g.nearest(p), scanNearest) << q;
    }
}

TEST(TagGrid, FollowsMovesTagChangesAndHiding) {
    test::World w;
    GameObject* a = w.object("a", {0, 0, 0});
    GameObject* b = w.object("b", {10, 0, 0});
    a->setTag("Enemy");
    b->setTag("Enemy");
    EXPECT_EQ(w.scene().tagGrid("Enemy").object(w.scene().tagGrid("Enemy").nearest({9, 0, 0})), b);
    b->setPosition({-50, 0, 0});
    // From x = 9, b is now 59 away and a is 9 away.
    EXPECT_EQ(w.scene().tagGrid("Enemy").object(w.scene().tagGrid("Enemy").nearest({9, 0, 0})), a);
    GameObject* parent = w.object("parent", {100, 0, 0});
    GameObject* c = w.scene().create("c", parent);
    c->setTag("Enemy");
    EXPECT_EQ(w.scene().tagGrid("Enemy").object(w.scene().tagGrid("Enemy").nearest({90, 0, 0})), c);
    parent->setPosition({-200, 0, 0});  // the child moves with it
    // The child went to x = -200, 290 from the point, which leaves a at 90 ahead of b at 140.
    EXPECT_EQ(w.scene().tagGrid("Enemy").object(w.scene().tagGrid("Enemy").nearest({90, 0, 0})), a);
    a->setActive(false);
    EXPECT_EQ(w.scene().tagGrid("Enemy").object(w.scene().tagGrid("Enemy").nearest({90, 0, 0})), b);
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

TEST(TagGrid, PointThatIsNotFiniteIsNearNothing) {
    test::World w;
    w.object("u", {1, 0, 1})->setTag("Enemy");
    const TagGrid& g = w.scene().tagGrid("Enemy");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (Vec3 p : {Vec3{nan, 0, 0}, Vec3{0, 0, inf}, Vec3{-inf, nan, 0}}) {
        EXPECT_EQ(g.nearest(p), -1);
        EXPECT_EQ(g.firstWithin(p, 2.0f), -1);
    }
    // Index 0 shows that the grid does hold an object, so the -1 answers come from the points and
    // not from an empty grid.
    EXPECT_EQ(g.nearest({0, 0, 0}), 0);
}

}  // namespace
}  // namespace bf
