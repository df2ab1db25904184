// The procedural meshes: sound geometry (the renderer culls back faces, so
// a triangle wound the wrong way is a hole in the picture), the sizes the
// scenes rely on, and the battle ground built from its heightfield.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "platform/render/meshes.h"
#include "platform/render/troop_model.h"

namespace bf {
namespace {

// Builds every listed mesh and troop on the CPU and checks the vertex and index data directly,
// with no window or GL context. The two lists below drive the loops: a rigid name added here gets
// the soundness check, while its size is checked only if it also has an entry in the size test.
// Troops come as separate parts in their own spaces, so the tests on height first place them with
// the matrices of a pose. The ground tests make their own height lists and rely on the order in
// which the grid vertices are stored. No state passes from one test to the next.
const char* kRigid[] = {"cube",   "sphere",      "cylinder",      "cone",           "capsule",
                        "plane",  "ground",      "castle",        "castle_gate",    "castle_broken",
                        "castle_gate_broken", "arrow", "bullet", "tree", "rock", "bomb_marker", "selection_ring"};
// A kind listed here goes through the soundness, height and look tests; in the last it is compared
// with each other kind.
const TroopKind kTroops[] = {TroopKind::Soldier, TroopKind::Spearman, TroopKind::Archer,
                             TroopKind::Gunner,  TroopKind::Wizard,   TroopKind::Skeleton};

// Indices in range, unit normals, and every triangle facing the way its
// normals say (cross(b - a, c - a) outward).
void expectSound(const MeshData& m, const std::string& what) {
    // A failed ASSERT leaves only this helper, not the calling test, so the caller's loop goes on
    // to the next mesh. The index checks must come before the triangle loop, which uses the
    // indices unchecked.
    ASSERT_FALSE(m.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    int wrong = 0;
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
    for (const MeshVertex& v : m.vertices) EXPECT_NEAR(v.normal.length(), 1.0f, 1e-3f) << what;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const MeshVertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]], &c = m.vertices[m.indices[t + 2]];
        // With a at the origin, b = (0, 0, 1) and c = (1, 0, 0) the cross product is (0, 1, 0): a
        // floor triangle in this order faces up. Swapping b and c would turn it over.
        Vec3 face = cross(b.position - a.position, c.position - a.position);
        // The length is twice the triangle's area. A triangle collapsed to a line or a point faces
        // nowhere, so it is passed over rather than counted as wrong.
        if (face.length() < 1e-9f) continue;
        // Only the sign matters, so the summed normals need no scaling. Summing all three allows
        // for smooth shading, where a single corner's normal may lean well away from the flat
        // face. A right angle counts as wrong too.
        if (dot(face, a.normal + b.normal + c.normal) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what << ": triangles wound against their normals";
}

TEST(Meshes, EveryMeshIsSoundGeometry) {
    for (const char* name : kRigid) {
        MeshData m;
        ASSERT_TRUE(buildMesh(name, m)) << name;
        expectSound(m, name);
    }
    for (TroopKind k : kTroops) {
        TroopModel t = buildTroop(k);
        for (int p = 0; p < kTroopPartCount; ++p) {
            const std::string what = "troop " + std::to_string(static_cast<int>(k)) + " part " + std::to_string(p);
            // Only the two held parts may be empty. Any other empty part fails in expectSound.
            if (p == kWeapon || p == kOffHand) {
                if (t.parts[static_cast<size_t>(p)].empty()) continue;  // archers hold nothing in the right hand
            }
            expectSound(t.parts[static_cast<size_t>(p)], what);
        }
    }
}

TEST(Meshes, UnknownNamesAreNotMeshes) {
    MeshData m;
    // A refused name must also leave the mesh empty, which lets the same m serve for the next
    // refusal.
    EXPECT_FALSE(buildMesh("teapot", m));
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(buildMesh("soldier", m)) << "troops are jointed, not rigid";
    EXPECT_FALSE(troopKind("castle"));
    EXPECT_EQ(troopKind("wizard"), TroopKind::Wizard);
}

TEST(Meshes, PrimitivesHaveUnitSizesAndGameMeshesStandOnTheGround) {
    struct Case {
        const char* name;
        Vec3 lo, hi;
        float tolerance;
    };
    // The boxes are in model units: the cylinder and the capsule are 2 high and 1 wide, while
    // cube, sphere and cone fill a unit cube. Equal lo.y and hi.y mean a flat mesh, and the ring
    // and the marker lie at different small heights above the ground.
    const Case cases[] = {
        {"cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1e-4f},
        // Round shapes are polygons: a little inside their circles.
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.01f},
        {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 0.01f},
        {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 0.01f},
        {"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.01f},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 1e-4f},
        {"arrow", {-0.05f, -0.05f, -0.4f}, {0.05f, 0.05f, 0.4f}, 0.02f},
        {"selection_ring", {-0.62f, 0.04f, -0.62f}, {0.62f, 0.04f, 0.62f}, 0.01f},
        {"bomb_marker", {-1, 0.06f, -1}, {1, 0.06f, 1}, 0.1f},
    };
    for (const Case& c : cases) {
        MeshData m;
        ASSERT_TRUE(buildMesh(c.name, m));
        Vec3 lo, hi;
        m.bounds(lo, hi);
        EXPECT_NEAR(lo.x, c.lo.x, c.tolerance) << c.name;
        EXPECT_NEAR(lo.y, c.lo.y, c.tolerance) << c.name;
        EXPECT_NEAR(lo.z, c.lo.z, c.tolerance) << c.name;
        EXPECT_NEAR(hi.x, c.hi.x, c.tolerance) << c.name;
        EXPECT_NEAR(hi.y, c.hi.y, c.tolerance) << c.name;
        EXPECT_NEAR(hi.z, c.hi.z, c.tolerance) << c.name;
    }
    for (const char* name : {"castle", "castle_gate", "castle_broken", "castle_gate_broken", "tree", "rock"}) {
        MeshData m;
        buildMesh(name, m);
        Vec3 lo, hi;
        m.bounds(lo, hi);
        // Rubble may sink a little into the ground, nothing more.
        EXPECT_NEAR(lo.y, 0, 0.25f) << name << " should stand on its position";
        EXPECT_GT(hi.y, 1.0f) << name;
    }
}

// The troops as assembled in their idle pose (model space).
MeshData assembled(TroopKind k, const TroopMotion& motion = {}) {
    TroopModel t = buildTroop(k);
    // One matrix for each part, in the same order as t.parts, so a single index p serves both.
    auto m = troopPartMatrices(poseTroop(k, motion));
    MeshData out;
    for (int p = 0; p < kTroopPartCount; ++p) {
        MeshData part = t.parts[static_cast<size_t>(p)];
        // Only positions are moved; the normals stay in the part's own space. That is enough for
        // bounds, but the result is not fit for expectSound.
        for (MeshVertex& v : part.vertices) v.position = m[static_cast<size_t>(p)].transformPoint(v.position);
        out.append(part);
    }
    return out;
}

TEST(Troops, StandAboutManHighWithTheSideColourOnTheirBodies) {
    for (TroopKind k : kTroops) {
        TroopModel t = buildTroop(k);
        auto m = troopPartMatrices(poseTroop(k, {}));
        Vec3 lo, hi, headLo, headHi;
        assembled(k).bounds(lo, hi);
        // A copy of the head alone, placed with the same pose matrix as in assembled(), so that a
        // raised weapon cannot stand in for the head's height.
        MeshData head = t.parts[kHead];
        for (MeshVertex& v : head.vertices) v.position = m[kHead].transformPoint(v.position);
        head.bounds(headLo, headHi);
        EXPECT_NEAR(lo.y, 0, 0.03f) << "feet on the ground, kind " << static_cast<int>(k);
        // Hats may rise above the head; the head itself tops out near 1.8.
        EXPECT_GT(headHi.y, 1.65f) << static_cast<int>(k);
        EXPECT_LT(headLo.y, 1.5f) << static_cast<int>(k);
        float tinted = 0;
        for (const MeshVertex& v : t.parts[kTorso].vertices) tinted += v.tint;
        EXPECT_GT(tinted, 0) << "the side colour must show on the body, kind " << static_cast<int>(k);
    }
}

TEST(Troops, EachTypeHasItsOwnLook) {
    // What the eye goes by: the outline of the held gear and the fixed colours.
    auto signature = [](TroopKind k) {
        TroopModel t = buildTroop(k);
        // Colours are cut to steps of 0.05 and kept once each: 0.42 and 0.44 both become 8. Slight
        // shade differences and vertex counts therefore do not make two troops look different.
        std::set<std::tuple<int, int, int>> fixed;
        for (const MeshData& p : t.parts)
            for (const MeshVertex& v : p.vertices)
                if (v.tint < 0.5f)
                    fixed.insert({static_cast<int>(v.color.r * 20), static_cast<int>(v.color.g * 20),
                                  static_cast<int>(v.color.b * 20)});
        Vec3 wlo, whi, olo, ohi;
        t.parts[kWeapon].bounds(wlo, whi);
        t.parts[kOffHand].bounds(olo, ohi);
        // Heights are compared in whole tenths, so 0.96 counts as 9. A difference in any one of
        // the three values is enough.
        return std::make_tuple(fixed, static_cast<int>((whi.y - wlo.y) * 10), static_cast<int>((ohi.y - olo.y) * 10));
    };
    for (size_t i = 0; i < std::size(kTroops); ++i)
        for (size_t j = i + 1; j < std::size(kTroops); ++j)
            EXPECT_NE(signature(kTroops[i]), signature(kTroops[j])) << i << " and " << j << " look alike";
}

TEST(Ground, FollowsItsHeightfieldWithGrassByHeight) {
    // A 4 x 4 cell ramp rising along +x, 8 wide and 8 deep.
    const int cells = 4;
    // Heights go row by row with x running fastest. Each of the five rows holds 0, 0.5, 1, 1.5, 2,
    // one value more than there are cells.
    std::vector<float> h;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) h.push_back(0.5f * static_cast<float>(i));
    MeshData m;
    buildGround(h, cells, {8, 8}, m);
    expectSound(m, "ground");
    // The 25 grid vertices come first, in the order of h. Those after them belong to the
    // surrounding meadow, and the last loop starts from this count.
    const size_t grid = static_cast<size_t>((cells + 1) * (cells + 1));
    ASSERT_GT(m.vertices.size(), grid);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const MeshVertex& v = m.vertices[static_cast<size_t>(j * (cells + 1) + i)];
            // The field is centred on the origin with cells 8 / 4 = 2 wide, so i = 3 lies at x =
            // 2.
            EXPECT_FLOAT_EQ(v.position.x, -4 + 2.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(v.position.z, -4 + 2.0f * static_cast<float>(j));
            EXPECT_FLOAT_EQ(v.position.y, h[static_cast<size_t>(j * (cells + 1) + i)]);
            // The ramp climbs 0.5 over 2 units, a slope of 0.25. Its normal is (-0.25, 1, 0)
            // scaled to unit length, so x is about -0.24.
            EXPECT_LT(v.normal.x, -0.1f) << "a slope rising along +x faces back along -x";
        }
    // Lighter green on the rise than in the hollow.
    const Color low = m.vertices[0].color, high = m.vertices[cells].color;
    EXPECT_GT(high.r + high.g + high.b, low.r + low.g + low.b);
    EXPECT_GT(low.g, low.r);
    // The meadow around it reaches far and stays below the field.
    Vec3 lo, hi;
    m.bounds(lo, hi);
    // The field itself ends at x = 4, so anything beyond that is meadow.
    EXPECT_GT(hi.x, 40.0f);
    for (size_t i = grid; i < m.vertices.size(); ++i) EXPECT_LT(m.vertices[i].position.y, 0.0f);
}

TEST(Ground, TooFewHeightsGiveNoMesh) {
    MeshData m;
    // Eight cells need 9 x 9 = 81 heights, and ten are far too few.
    buildGround(std::vector<float>(10, 0.0f), 8, {10, 10}, m);
    EXPECT_TRUE(m.empty());
    buildGround({}, 0, {10, 10}, m);
    EXPECT_TRUE(m.empty());
}

}  // namespace
}  // namespace bf
