#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "tests/physics/physics_fixture.h"

namespace bf::test {
namespace {

class GroundTest : public PhysicsTest {
protected:
    GroundCollider* ground(Vec3 pos, int seed = 3) {
        auto* g = shape<GroundCollider>("Battle ground", pos, [&](GroundCollider& c) {
            c.size = {40, 30};
            c.cells = 20;
            c.relief = 2;
            c.reliefSeed = seed;
        });
        world.wake(&g->gameObject());
        return g;
    }
};

TEST_F(GroundTest, ReliefIsGentleBoundedAndSeeded) {
    GroundCollider* g = ground({});
    const auto& h = g->heights();
    ASSERT_EQ(h.size(), 21u * 21u);
    auto [lo, hi] = std::minmax_element(h.begin(), h.end());
    EXPECT_NEAR(*lo, 0, 1e-5);
    EXPECT_NEAR(*hi, 2, 1e-5);
    // No step between neighbours steeper than a gentle slope (cells are 2 by 1.5).
    for (int z = 0; z <= 20; ++z)
        for (int x = 0; x < 20; ++x) EXPECT_LT(std::fabs(h[z * 21 + x + 1] - h[z * 21 + x]) / 2.0f, 0.5f);

    std::vector<float> same = h;
    g->rebuildHeights();
    EXPECT_EQ(g->heights(), same);
    g->reliefSeed = 4;
    g->rebuildHeights();
    EXPECT_NE(g->heights(), same);
    g->relief = 0;
    g->rebuildHeights();
    EXPECT_EQ(*std::max_element(g->heights().begin(), g->heights().end()), 0.0f);
}

TEST_F(GroundTest, DownwardRayMeetsHeightAt) {
    struct Case {
        const char* name;
        Vec3 pos;
        Quat rot;
        Vec3 scale;
    };
    const Case cases[] = {
        {"placed", {5, 1, -3}, Quat::identity(), {1, 1, 1}},
        {"turned and scaled", {5, 1, -3}, Quat::euler(0, 30, 0), {1.5f, 2, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroundCollider* g = ground(c.pos);
        g->gameObject().setRotation(c.rot);
        g->gameObject().setLocalScale(c.scale);
        world.step();
        Random rng(11);
        for (int i = 0; i < 40; ++i) {
            // Every fourth point on a grid vertex, where both must agree
            // closely; elsewhere the ray meets flat triangles and heightAt is
            // bilinear, which differ a little on a gentle relief.
            bool vertex = i % 4 == 0;
            float lx = vertex ? rng.rangeInt(0, 21) * 2.0f - 20 : rng.range(-19.5f, 19.5f);
            float lz = vertex ? rng.rangeInt(0, 21) * 1.5f - 15 : rng.range(-14.5f, 14.5f);
            Vec3 expected = c.pos + c.rot * scale(c.scale, Vec3{lx, g->heightAt(lx, lz), lz});
            RaycastHit hit;
            ASSERT_TRUE(physics().raycast({expected.x, 50, expected.z}, {0, -1, 0}, hit));
            EXPECT_EQ(hit.object, &g->gameObject());
            EXPECT_NEAR(hit.point.y, expected.y, vertex ? 2e-3f : 0.05f * c.scale.y) << lx << ", " << lz;
            EXPECT_NEAR(hit.distance, 50 - hit.point.y, 1e-3);
            EXPECT_GT(hit.normal.y, 0.9f);
        }
        // Off the ground there is nothing to hit.
        RaycastHit hit;
        EXPECT_FALSE(physics().raycast({c.pos.x + 60, 50, c.pos.z}, {0, -1, 0}, hit));
        world.scene().remove(&g->gameObject());
        world.step();
    }
}

TEST_F(GroundTest, HeightsLayoutAndBadFields) {
    GroundCollider* g = ground({});
    const auto& h = g->heights();
    // Row by row along z, x fastest; corners of the local area.
    EXPECT_FLOAT_EQ(g->heightAt(-20, -15), h[0]);
    EXPECT_FLOAT_EQ(g->heightAt(20, -15), h[20]);
    EXPECT_FLOAT_EQ(g->heightAt(-20, 15), h[20 * 21]);
    EXPECT_FLOAT_EQ(g->heightAt(-18, -13.5f), h[21 + 1]);
    // Beyond the edge the border height goes on.
    EXPECT_FLOAT_EQ(g->heightAt(-100, -15), h[0]);

    // Damaged data: no crash, a warning, still a usable ground.
    auto* bad = shape<GroundCollider>("Bad", {200, 0, 0}, [](GroundCollider& c) {
        c.cells = -4;
        c.size = {10, 10};
    });
    world.wake(&bad->gameObject());
    EXPECT_TRUE(log::contains("cells -4"));
    EXPECT_EQ(bad->heights().size(), 4u);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({200, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.object, &bad->gameObject());
}

// The reproducer: one object far from the field (x = 1e9) stretched every
// endless ray to the world's bounds, and the heightfield walked its cells
// along all of it, freezing the frame. Rays now end just beyond the field.
TEST_F(GroundTest, EndlessRaysEndBeyondTheFieldWhateverStraysFarAway) {
    ground({});
    box("Stray", {1e9f, 0, 0});
    box("Castle", {0, 5, 200}, {10, 10, 10});  // beyond the ground, still within reach
    physics().step(0.02f);
    RaycastHit hit;
    // Down onto the ground from a camera above its edge.
    ASSERT_TRUE(physics().raycast({0, 40, -40}, Vec3{0, -40, 40}, hit));
    EXPECT_EQ(hit.object->name(), "Battle ground");
    // Skimming over the whole field toward the horizon: nothing is hit.
    EXPECT_FALSE(physics().raycast({0, 3, -15}, Vec3{0.2f, 0.001f, 1}, hit));
    EXPECT_TRUE(physics().raycast({0, 5, -15}, Vec3{0, 0, 1}, hit));
    EXPECT_EQ(hit.object->name(), "Castle");
    // From far outside the world the ray still ends.
    EXPECT_FALSE(physics().raycast({-1e9f, 3, 0}, Vec3{1, 0.0001f, 0}, hit));
}

}  // namespace
}  // namespace bf::test
