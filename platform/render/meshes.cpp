/*
 * Builds rigid meshes as triangles in code: buildMesh picks a recipe by name, and the recipes
 * drive a MeshBuilder that appends to the caller's MeshData. The builder carries state between
 * calls: paint() and pose() hold for the shapes that follow, so a recipe sets them before a shape
 * and puts the pose back when done. A tint of 1 lets the object's colour through and 0 keeps the
 * painted one. Random shapes start from fixed seeds. buildGround bypasses the builder and writes
 * vertices and indices itself, with colours from grassColor.
 */
#include "platform/render/meshes.h"

#include <algorithm>
#include <cstdint>

namespace bf {

namespace {

constexpr Color kStone{0.64f, 0.62f, 0.58f};
constexpr Color kStoneDark{0.5f, 0.48f, 0.45f};
constexpr Color kWood{0.46f, 0.3f, 0.16f};
constexpr Color kDoor{0.3f, 0.19f, 0.1f};
constexpr Color kSlit{0.08f, 0.07f, 0.07f};
constexpr Color kSteel{0.72f, 0.74f, 0.78f};
constexpr Color kLead{0.25f, 0.25f, 0.27f};
constexpr Color kWhite{1, 1, 1};
constexpr Color kLeaf{0.2f, 0.44f, 0.17f};
constexpr Color kLeafLight{0.28f, 0.53f, 0.2f};
constexpr Color kBark{0.4f, 0.27f, 0.15f};

// A small deterministic generator: rubble must look the same every run.
// How far the meadow around a ground reaches, in multiples of its size.
constexpr float kApron = 14;

// Each step wraps modulo 2^32, which unsigned arithmetic guarantees. next() drops the low 8 bits,
// the least random ones of such a generator, and keeps 24, which a float holds exactly, so the
// result is at least 0 and below 1.
struct Lcg {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// Merlons along a straight wall top from a to b (both at the top height).
void battlements(MeshBuilder& b, Vec3 a, Vec3 c, float thick) {
    Vec3 d = c - a;
    float len = d.length();
    // About one merlon per unit of length, at least two gaps, and one more merlon than gaps so
    // that both ends get one. A castle wall is 10.4 long: n is 10, the step 1.04, and 11 boxes are
    // placed. The minimum also keeps the division below from meeting zero.
    int n = std::max(2, static_cast<int>(len / 1.0f));
    Vec3 step = d / static_cast<float>(n);
    bool alongX = std::fabs(d.x) > std::fabs(d.z);
    Vec3 half = alongX ? Vec3{0.26f, 0.3f, thick} : Vec3{thick, 0.3f, 0.26f};
    for (int i = 0; i <= n; ++i) b.box(a + step * static_cast<float>(i) + Vec3{0, 0.3f, 0}, half);
}

void tower(MeshBuilder& b, Vec3 base, float r, float h, bool roof) {
    b.paint(kStone, 0);
    b.cylinder(base, r, r * 0.94f, h, 14);
    b.paint(kStoneDark, 0);
    // The collar is 0.35 thick, so the blocks, centred at h + 0.6 with half height 0.25, stand
    // exactly on it, and the roof starts at the same height, h + 0.35.
    b.cylinder(base + Vec3{0, h, 0}, r * 1.12f, r * 1.12f, 0.35f, 14);
    for (int i = 0; i < 8; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 8.0f;
        b.box(base + Vec3{std::cos(a) * r, h + 0.6f, std::sin(a) * r}, {0.25f, 0.25f, 0.25f});
    }
    b.paint(kSlit, 0);
    b.box(base + Vec3{0, h * 0.6f, r * 0.95f}, {0.09f, 0.35f, 0.06f});
    if (roof) {
        b.paint(kWhite, 1);
        b.cylinder(base + Vec3{0, h + 0.35f, 0}, r * 1.18f, 0, r * 1.7f, 14);
    }
}

void castle(MeshBuilder& b) {
    const float half = 5.2f, wallH = 4.6f, wallT = 0.55f;
    b.paint(kStone, 0);
    // Curtain walls.
    b.box({0, wallH / 2, half}, {half, wallH / 2, wallT});
    b.box({0, wallH / 2, -half}, {half, wallH / 2, wallT});
    b.box({half, wallH / 2, 0}, {wallT, wallH / 2, half});
    b.box({-half, wallH / 2, 0}, {wallT, wallH / 2, half});
    b.paint(kStoneDark, 0);
    // The merlons sit off the wall's centre line toward the outside: 0.33 out with a half
    // thickness of 0.2 gives 0.13 to 0.53, still within the wall's 0.55. Corner merlons disappear
    // inside the towers built below.
    battlements(b, {-half, wallH, half + wallT * 0.6f}, {half, wallH, half + wallT * 0.6f}, 0.2f);
    battlements(b, {-half, wallH, -half - wallT * 0.6f}, {half, wallH, -half - wallT * 0.6f}, 0.2f);
    battlements(b, {half + wallT * 0.6f, wallH, -half}, {half + wallT * 0.6f, wallH, half}, 0.2f);
    battlements(b, {-half - wallT * 0.6f, wallH, -half}, {-half - wallT * 0.6f, wallH, half}, 0.2f);
    // Keep.
    b.paint(kStone, 0);
    b.box({0, 3.6f, -0.6f}, {2.4f, 3.6f, 2.4f});
    b.paint(kStoneDark, 0);
    b.box({0, 7.35f, -0.6f}, {2.6f, 0.15f, 2.6f});
    battlements(b, {-2.5f, 7.5f, 1.9f}, {2.5f, 7.5f, 1.9f}, 0.18f);
    battlements(b, {-2.5f, 7.5f, -3.1f}, {2.5f, 7.5f, -3.1f}, 0.18f);
    battlements(b, {2.5f, 7.5f, -3.1f}, {2.5f, 7.5f, 1.9f}, 0.18f);
    battlements(b, {-2.5f, 7.5f, -3.1f}, {-2.5f, 7.5f, 1.9f}, 0.18f);
    b.paint(kSlit, 0);
    for (float x : {-1.2f, 0.0f, 1.2f}) b.box({x, 5.4f, 1.82f}, {0.18f, 0.4f, 0.04f});
    // Gate in the front wall.
    b.paint(kDoor, 0);
    b.box({0, 1.35f, half + wallT + 0.03f}, {1.1f, 1.35f, 0.06f});
    b.paint(kStoneDark, 0);
    b.box({0, 2.85f, half + wallT + 0.05f}, {1.35f, 0.18f, 0.1f});
    // Corner towers with roofs in the side's colour.
    for (float x : {-half, half})
        for (float z : {-half, half}) tower(b, {x, 0, z}, 1.35f, 6.2f, true);
    // Flag on the keep.
    b.paint(kWood, 0);
    b.cylinder({0, 7.5f, -0.6f}, 0.06f, 0.05f, 2.6f, 6);
    b.paint(kWhite, 1);
    b.box({0.65f, 9.65f, -0.6f}, {0.6f, 0.36f, 0.03f});
}

void castleGate(MeshBuilder& b) {
    const float h = 5.0f, t = 0.8f;
    b.paint(kStone, 0);
    b.box({-2.55f, h / 2, 0}, {1.35f, h / 2, t});
    b.box({2.55f, h / 2, 0}, {1.35f, h / 2, t});
    b.box({0, h - 0.9f, 0}, {1.25f, 0.9f, t});
    b.paint(kStoneDark, 0);
    battlements(b, {-3.9f, h, t + 0.05f}, {3.9f, h, t + 0.05f}, 0.2f);
    battlements(b, {-3.9f, h, -t - 0.05f}, {3.9f, h, -t - 0.05f}, 0.2f);
    b.paint(kDoor, 0);
    b.box({0, 1.6f, 0}, {1.22f, 1.6f, 0.12f});
    b.paint(kSteel, 0);
    for (float y : {0.7f, 1.7f, 2.7f}) b.box({0, y, 0.14f}, {1.2f, 0.05f, 0.02f});
    for (float x : {-4.1f, 4.1f}) tower(b, {x, 0, 0}, 1.1f, 6.2f, true);
}

// Rubble over a footprint: low stumps, chunks lying about, a fallen roof.
void rubble(MeshBuilder& b, Vec2 halfSize, uint32_t seed, int chunks, const std::vector<Vec3>& stumps) {
    Lcg rng{seed};
    b.paint(kStoneDark, 0);
    for (Vec3 s : stumps) b.cylinder({s.x, 0, s.z}, 1.2f, 1.0f, s.y, 10);
    for (int i = 0; i < chunks; ++i) {
        Vec3 at{rng.range(-halfSize.x, halfSize.x), 0, rng.range(-halfSize.y, halfSize.y)};
        Vec3 half{rng.range(0.25f, 0.8f), rng.range(0.2f, 0.5f), rng.range(0.25f, 0.8f)};
        Quat q = Quat::euler(rng.range(-25, 25), rng.range(0, 360), rng.range(-25, 25));
        // Resting on the ground, sunk in a little.
        at.y = std::fabs((q * Vec3{half.x, 0, 0}).y) + std::fabs((q * Vec3{0, half.y, 0}).y) +
               std::fabs((q * Vec3{0, 0, half.z}).y) - 0.12f;
        // The sum above is how far the turned box reaches down from its centre, each half axis
        // giving its vertical share. Unturned, with half height 0.3, the centre lies at 0.18 and
        // the bottom at -0.12, so no chunk hovers.
        b.pose(at, q);
        b.paint(rng.next() < 0.5f ? kStone : kStoneDark, 0);
        b.box({}, half);
    }
    b.pose({halfSize.x * 0.3f, 1.05f, halfSize.y * 0.2f}, Quat::euler(0, 30, 70));
    b.paint(kWhite, 1);
    b.cylinder({}, 1.1f, 0, 1.8f, 10);
    b.pose({});
}

void arrow(MeshBuilder& b) {
    b.pose({}, Quat::angleAxis(90, Vec3::right()));  // local y becomes +z
    b.paint(kWood, 0);
    // Shaft from -0.4 to 0.28 and head from there to 0.4 give 0.8 in all, centred on the origin.
    // The feathers come after the pose is reset, so their numbers are plain z again.
    b.cylinder({0, -0.4f, 0}, 0.016f, 0.016f, 0.68f, 6);
    b.paint(kSteel, 0);
    b.cylinder({0, 0.28f, 0}, 0.04f, 0, 0.12f, 6);
    b.pose({});
    b.paint(kWhite, 0);
    b.box({0, 0, -0.33f}, {0.05f, 0.004f, 0.06f});
    b.box({0, 0, -0.33f}, {0.004f, 0.05f, 0.06f});
}

void tree(MeshBuilder& b) {
    b.paint(kBark, 0);
    b.cylinder({0, 0, 0}, 0.26f, 0.17f, 1.7f, 8);
    b.paint(kLeaf, 0);
    b.cylinder({0, 1.2f, 0}, 1.6f, 0, 2.2f, 10);
    b.paint(kLeafLight, 0);
    b.cylinder({0, 2.3f, 0}, 1.25f, 0, 1.9f, 10);
    b.paint(kLeaf, 0);
    b.cylinder({0, 3.3f, 0}, 0.85f, 0, 1.7f, 10);
}

void rock(MeshData& out) {
    MeshBuilder b(out);
    b.paint({0.75f, 0.74f, 0.72f}, 1);
    b.sphere({0, 0.45f, 0}, {0.9f, 0.6f, 0.8f}, 5, 7);
    // Dents by position, so that the copies of a shared corner move alike.
    for (MeshVertex& v : out.vertices) {
        Vec3 p = v.position;
        float n = std::sin(p.x * 5.1f + p.z * 2.3f) * std::cos(p.z * 4.7f - p.y * 3.1f);
        // n lies between -1 and 1, so a corner moves at most 0.12 along the line from the sphere's
        // centre at y = 0.45. The clamp then levels what would lie below the ground, and flatten()
        // runs last, when positions are final.
        v.position = p + Vec3{p.x, p.y - 0.45f, p.z}.normalized() * (n * 0.12f);
        v.position.y = std::max(v.position.y, 0.0f);
    }
    out.flatten();
}

void flatRing(MeshBuilder& b, float inner, float outer, float y, bool ticks) {
    b.paint(kWhite, 1);
    b.ring({0, y, 0}, inner, outer, 40);
    if (!ticks) return;
    for (int i = 0; i < 4; ++i) {
        Quat q = Quat::angleAxis(90.0f * static_cast<float>(i), Vec3::up());
        b.pose({}, q);
        b.box({0, y, (inner + outer) * 0.25f}, {0.03f, 0.005f, (outer - inner) * 1.2f});
    }
    b.pose({});
}

}  // namespace

bool buildMesh(std::string_view name, MeshData& out) {
    // Cleared before the name is tested, so an unknown name leaves an empty mesh rather than the
    // previous one. The white full tint set below is what the plain primitives are drawn in; game
    // meshes paint their own.
    out = {};
    MeshBuilder b(out);
    b.paint(kWhite, 1);
    if (name == "cube") b.box({}, {0.5f, 0.5f, 0.5f});
    else if (name == "sphere") b.sphere({}, {0.5f, 0.5f, 0.5f}, 12, 18);
    else if (name == "cylinder") b.cylinder({0, -1, 0}, 0.5f, 0.5f, 2, 18);
    else if (name == "cone") b.cylinder({0, -0.5f, 0}, 0.5f, 0, 1, 18);
    else if (name == "capsule") b.capsule({}, 0.5f, 2, 12, 18);
    else if (name == "plane") b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    else if (name == "ground") {
        b.paint(grassColor(0, -1, 1), 0);
        b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    } else if (name == "castle") castle(b);
    else if (name == "castle_gate") castleGate(b);
    else if (name == "castle_broken")
        rubble(b, {5.5f, 5.5f}, 7, 46, {{-5.2f, 2.2f, -5.2f}, {5.2f, 1.4f, -5.2f}, {-5.2f, 0.9f, 5.2f}, {5.2f, 2.6f, 5.2f}});
    else if (name == "castle_gate_broken") rubble(b, {4.0f, 1.2f}, 11, 20, {{-4.1f, 1.8f, 0}, {4.1f, 1.1f, 0}});
    else if (name == "arrow") arrow(b);
    else if (name == "bullet") {
        b.paint(kLead, 0);
        b.sphere({}, {0.06f, 0.06f, 0.06f}, 5, 8);
    } else if (name == "tree") tree(b);
    else if (name == "rock") rock(out);
    else if (name == "bomb_marker") flatRing(b, 0.86f, 1.0f, 0.06f, true);
    else if (name == "selection_ring") flatRing(b, 0.5f, 0.62f, 0.04f, false);
    else return false;
    return true;
}

Color grassColor(float height, float lo, float hi) {
    // Heights outside the span take the end colours. An empty or reversed span gives the middle
    // green instead of a division by zero; the plain ground mesh asks for the same middle with 0
    // in -1..1.
    float t = hi > lo ? clampf((height - lo) / (hi - lo), 0, 1) : 0.5f;
    const Color low{0.25f, 0.42f, 0.17f}, high{0.47f, 0.62f, 0.27f};
    return {low.r + (high.r - low.r) * t, low.g + (high.g - low.g) * t, low.b + (high.b - low.b) * t, 1};
}

void buildGround(const std::vector<float>& heights, int cells, Vec2 size, MeshData& out) {
    out = {};
    if (cells < 1 || heights.size() < static_cast<size_t>((cells + 1) * (cells + 1))) return;
    const int n = cells + 1;
    const float dx = size.x / static_cast<float>(cells), dz = size.y / static_cast<float>(cells);
    // Clamping lets the normals at the border ask for a neighbour outside the grid; without it, i
    // + 1 at the end of a row would read the start of the next.
    auto h = [&](int i, int j) { return heights[static_cast<size_t>(std::clamp(j, 0, cells) * n + std::clamp(i, 0, cells))]; };
    auto [loIt, hiIt] = std::minmax_element(heights.begin(), heights.begin() + n * n);
    float lo = *loIt, hi = *hiIt;
    if (hi - lo < 0.5f) {  // a flat field still gets some play of colour
        // Widening keeps the span above zero and the contrast of small bumps low. It also lowers
        // the apron: a field flat at 0 gets lo = -0.5, so the outer edge lies at -0.55.
        lo -= 0.5f;
        hi += 0.5f;
    }
    out.vertices.reserve(static_cast<size_t>(n * n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float y = h(i, j);
            Vec3 p{-size.x * 0.5f + static_cast<float>(i) * dx, y, -size.y * 0.5f + static_cast<float>(j) * dz};
            // Central differences: with dx = 1 and neighbours at 0 and 1, the slope is 0.5 and the
            // normal leans to (-0.5, 1, 0) before it is scaled to length 1.
            Vec3 normal = Vec3{-(h(i + 1, j) - h(i - 1, j)) / (2 * dx), 1, -(h(i, j + 1) - h(i, j - 1)) / (2 * dz)}.normalized();
            // Faint mown stripes, so that the eye reads distance and slope.
            float strip = ((j / 3) % 2 == 0) ? 1.0f : 0.965f;
            Color c = grassColor(y, lo, hi);
            out.vertices.push_back({p, normal, {c.r * strip, c.g * strip, c.b * strip, 1}, 0});
        }
    out.indices.reserve(static_cast<size_t>(cells * cells * 6));
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            uint32_t a = static_cast<uint32_t>(j * n + i), b = a + 1, c = a + static_cast<uint32_t>(n) + 1,
                     d = a + static_cast<uint32_t>(n);
            // a (x, z), b (x+1, z), c (x+1, z+1), d (x, z+1): cross(d - a, c - a) points up.
            out.indices.insert(out.indices.end(), {a, d, c, a, c, b});
        }
    // An apron of meadow around the field, out toward the horizon, so that
    // the battlefield does not end in a cliff against the sky.
    std::vector<uint32_t> rim;
    // The border is walked once round, each corner taken by just one of the four loops: 2 cells a
    // side give 0, 1, 2, 5, 8, 7, 6, 3. The direction matters, as it makes the apron's triangles
    // face up.
    for (int i = 0; i < cells; ++i) rim.push_back(static_cast<uint32_t>(i));
    for (int j = 0; j < cells; ++j) rim.push_back(static_cast<uint32_t>(j * n + cells));
    for (int i = cells; i > 0; --i) rim.push_back(static_cast<uint32_t>(cells * n + i));
    for (int j = cells; j > 0; --j) rim.push_back(static_cast<uint32_t>(j * n));
    const uint32_t outerBase = static_cast<uint32_t>(out.vertices.size());
    const Color meadow = grassColor(lo + (hi - lo) * 0.45f, lo, hi);
    for (uint32_t k : rim) {
        // Copied, since push_back may move the vertices while the new one is built from it. The
        // field is centred, so scaling pushes each border point straight out: x = 20 goes to 280.
        Vec3 p = out.vertices[k].position;
        out.vertices.push_back({{p.x * kApron, lo - 0.05f, p.z * kApron}, Vec3::up(), meadow, 0});
    }
    const uint32_t m = static_cast<uint32_t>(rim.size());
    for (uint32_t k = 0; k < m; ++k) {
        uint32_t p0 = rim[k], p1 = rim[(k + 1) % m], o0 = outerBase + k, o1 = outerBase + (k + 1) % m;
        out.indices.insert(out.indices.end(), {p0, p1, o1, p0, o1, o0});
    }
}

}  // namespace bf
