/*
 * Builds triangle meshes out of simple shapes and joins, measures or flattens them. Each shape
 * sends its points through vertex(), which applies the current pose and paint, then adds indices
 * counted from the vertices already present, so shapes pile up in one MeshData. Pose, paint and
 * detail must therefore be set before the shape they are meant for. Spheres and capsules share
 * rows(), rings are made of quads, and a beam is a box under a temporary pose.
 */
#include "platform/render/mesh_data.h"

#include <algorithm>

namespace bf {

void MeshData::append(const MeshData& other) {
    // Taken before the insert, so that the other mesh's indices shift past the vertices already
    // here: with 8 present, its index 2 becomes 10.
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    indices.reserve(indices.size() + other.indices.size());
    for (uint32_t i : other.indices) indices.push_back(base + i);
}

void MeshData::bounds(Vec3& lo, Vec3& hi) const {
    if (vertices.empty()) {
        lo = hi = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box of a mesh that
    // lies away from it.
    lo = hi = vertices.front().position;
    for (const MeshVertex& v : vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
}

uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, float facet) {
    out_.vertices.push_back({at_ + rot_ * p, (rot_ * n).normalized(), color_, tint_, facet});
    return static_cast<uint32_t>(out_.vertices.size() - 1);
}

void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = cross(b - a, c - a).normalized();
    uint32_t i = vertex(a, n), j = vertex(b, n), k = vertex(c, n);
    out_.indices.insert(out_.indices.end(), {i, j, k});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Vec3 n = cross(b - a, c - a).normalized();
    uint32_t i = vertex(a, n), j = vertex(b, n), k = vertex(c, n), l = vertex(d, n);
    // Split along a-c. The normal comes from a, b and c alone, so d has to lie in their plane.
    out_.indices.insert(out_.indices.end(), {i, j, k, i, k, l});
}

void MeshBuilder::box(Vec3 c, Vec3 h) {
    // Eight shared corners (a third of the vertices of one set per face):
    // troops are mostly boxes, and vertices are what a software renderer pays for.
    const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs of x, y and z: corner 5 is (+1, -1, +1). The face table
        // depends on this numbering; its first row, 1 3 7 5, is the side where x is positive.
        Vec3 sign{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        vertex(c + scale(sign, h), sign, 1);
    }
    // Corner indices of each face, going round it so that cross(b - a, c - a) points out.
    static const uint32_t faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& f : faces)
        out_.indices.insert(out_.indices.end(), {first + f[0], first + f[1], first + f[2], first + f[0], first + f[2], first + f[3]});
}

void MeshBuilder::cylinder(Vec3 base, float r0, float r1, float height, int segments) {
    // The default 12 segments become 6 at detail 1 and 4 at detail 2; fewer than 3 would enclose
    // nothing.
    segments = std::max(facets(segments, 5), 3);
    auto angle = [&](int i) { return 2 * kPi * static_cast<float>(i) / static_cast<float>(segments); };
    // Side: one shared ring of vertices at each end, smooth normals.
    const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    // Runs one past the last segment, repeating the first pair, so the last segment finds its
    // neighbours at p0 + 2 and p0 + 3 without wrapping.
    for (int i = 0; i <= segments; ++i) {
        float a = angle(i), c = std::cos(a), s = std::sin(a);
        // The normal tips upward as the shape narrows: radii 2 and 1 over a height of 1 lean it 45
        // degrees.
        Vec3 n = Vec3{c * height, r0 - r1, s * height}.normalized();
        vertex(base + Vec3{r0 * c, 0, r0 * s}, n);
        vertex(base + Vec3{r1 * c, height, r1 * s}, n);
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t p0 = first + 2 * static_cast<uint32_t>(i), q0 = p0 + 1, p1 = p0 + 2, q1 = p0 + 3;
        // At a cone's tip the edge q0-q1 has no length, so the triangle on it is left out;
        // likewise p0-p1 when r0 is 0.
        if (r1 > 0) out_.indices.insert(out_.indices.end(), {p0, q0, q1});
        if (r0 > 0) out_.indices.insert(out_.indices.end(), {p0, q1, p1});
    }
    // Caps: a fan each, facing straight up and down.
    auto cap = [&](float r, float y, Vec3 n, bool top) {
        if (r <= 0) return;
        // The rim gets vertices of its own, since those of the side carry outward normals.
        uint32_t centre = vertex(base + Vec3{0, y, 0}, n);
        for (int i = 0; i <= segments; ++i) vertex(base + Vec3{r * std::cos(angle(i)), y, r * std::sin(angle(i))}, n);
        for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
            uint32_t a = centre + 1 + i, b = a + 1;
            // Growing angles turn from x towards z, which winds (centre, a, b) downward; the top
            // cap swaps the two.
            if (top) out_.indices.insert(out_.indices.end(), {centre, b, a});
            else out_.indices.insert(out_.indices.end(), {centre, a, b});
        }
    };
    cap(r1, height, Vec3::up(), true);
    cap(r0, 0, -Vec3::up(), false);
}

// Rows of a round shape from the top pole down; shared vertices, smooth
// normals. Each row: polar angle and a vertical offset (capsules).
void MeshBuilder::rows(Vec3 center, Vec3 radii, const std::vector<std::pair<float, float>>& rowsPhiOffset, int segments) {
    const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (auto [phi, off] : rowsPhiOffset)
        for (int i = 0; i <= segments; ++i) {
            float theta = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            Vec3 unit{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            // Dividing by the radii keeps the normal square to a stretched surface, so no radius
            // may be 0. With radii (1, 2, 1), unit (0.6, 0.8, 0) leans to (0.6, 0.4, 0) before
            // normalizing.
            Vec3 n = Vec3{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z}.normalized();
            vertex(center + scale(unit, radii) + Vec3{0, off, 0}, n);
        }
    const size_t n = rowsPhiOffset.size();
    for (size_t j = 0; j + 1 < n; ++j)
        for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
            uint32_t a = first + static_cast<uint32_t>(j) * stride + i, b = a + 1, d = a + stride, c = d + 1;
            // All points of a pole row coincide, so the first band drops the triangle with its
            // edge on the top pole and the last band the one on the bottom pole.
            if (j > 0) out_.indices.insert(out_.indices.end(), {a, b, c});
            if (j + 2 < n) out_.indices.insert(out_.indices.end(), {a, c, d});
        }
}

void MeshBuilder::sphere(Vec3 center, Vec3 radii, int rings, int segments) {
    rings = std::max(facets(rings, 3), 2);
    segments = std::max(facets(segments, 5), 3);
    std::vector<std::pair<float, float>> r;
    for (int j = 0; j <= rings; ++j) r.push_back({kPi * static_cast<float>(j) / static_cast<float>(rings), 0});
    rows(center, radii, r, segments);
}

void MeshBuilder::ring(Vec3 center, float inner, float outer, int segments) {
    segments = std::max(facets(segments, 8), 3);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        Vec3 d0{std::cos(a0), 0, std::sin(a0)}, d1{std::cos(a1), 0, std::sin(a1)};
        // Going along the inner edge first and then outward makes the quad face up.
        quad(center + d0 * inner, center + d1 * inner, center + d1 * outer, center + d0 * outer);
    }
}

void MeshBuilder::capsule(Vec3 center, float radius, float height, int rings, int segments) {
    // Kept even so that rings / 2 lands exactly on the equator: 8 rings at detail 2 come out as 3
    // and are cut to 2.
    rings = std::max(facets(rings, 4) / 2 * 2, 2);
    segments = std::max(facets(segments, 5), 3);
    // Height 2 with radius 0.5 shifts each hemisphere by 0.5; a height under two radii gives a
    // plain sphere.
    float half = std::max(height * 0.5f - radius, 0.0f);
    // The equator appears twice (top and bottom hemisphere): the straight band.
    std::vector<std::pair<float, float>> r;
    for (int j = 0; j <= rings / 2; ++j) r.push_back({kPi * static_cast<float>(j) / static_cast<float>(rings), half});
    for (int j = rings / 2; j <= rings; ++j) r.push_back({kPi * static_cast<float>(j) / static_cast<float>(rings), -half});
    rows(center, {radius, radius, radius}, r, segments);
}

void MeshBuilder::beam(Vec3 a, Vec3 b, float half) {
    Vec3 d = b - a;
    float len = d.length();
    if (len < 1e-6f) return;
    // The up vector must not run along the bar, so within about 8 degrees of vertical forward
    // replaces it.
    Vec3 up = std::fabs(d.y) > 0.99f * len ? Vec3::forward() : Vec3::up();
    Vec3 savedAt = at_;
    Quat savedRot = rot_;
    // Midpoint and turn are combined with the caller's pose, which is put back afterwards for the
    // shapes that follow.
    at_ = savedAt + savedRot * ((a + b) * 0.5f);
    rot_ = savedRot * Quat::lookRotation(d, up);
    box({}, {half, half, len * 0.5f});
    at_ = savedAt;
    rot_ = savedRot;
}

void MeshData::flatten() {
    std::vector<MeshVertex> flat;
    flat.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        // Copies, because other triangles may still need the shared vertex with its old normal.
        // One or two indices left over at the end are dropped.
        MeshVertex a = vertices[indices[t]], b = vertices[indices[t + 1]], c = vertices[indices[t + 2]];
        Vec3 n = cross(b.position - a.position, c.position - a.position).normalized();
        a.normal = b.normal = c.normal = n;
        flat.insert(flat.end(), {a, b, c});
    }
    vertices = std::move(flat);
    indices.resize(vertices.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
}

}  // namespace bf
