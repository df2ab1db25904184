#pragma once
// Triangle meshes on the CPU, and the shape builder every procedural mesh
// is made with. Triangles wind so that cross(b - a, c - a) points out of
// the surface (the renderer culls with that in mind).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    // Base colour, and how much of the object's own colour multiplies it:
    // 1 for cloth and banners (the side colour), 0 for steel, wood, skin.
    Color color;
    float tint = 0;
    // 1: lit by the face it belongs to rather than by `normal` (boxes share
    // their eight corners between faces; the normal then only points out).
    float facet = 0;
};

struct MeshData {
    // Gives every triangle its own vertices and its face normal (faceted rocks, rubble).
    void flatten();
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    bool empty() const { return indices.empty(); }
    void append(const MeshData& other);
    // Smallest box holding every vertex (zero box when empty).
    void bounds(Vec3& lo, Vec3& hi) const;
};

// Places shapes with a rigid pose (rotation then translation), so normals
// only need rotating.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(out) {}

    // Material for the shapes that follow.
    void paint(Color c, float tint) { color_ = c; tint_ = tint; }
    // Pose for the shapes that follow.
    void pose(Vec3 at, Quat rot = Quat::identity()) { at_ = at; rot_ = rot; }
    // Detail of round shapes: 0 full, 1 about half the facets, 2 the fewest
    // that still read as round (copies drawn small, far away or into shadows).
    void setDetail(int level) { detail_ = level; }
    int detail() const { return detail_; }

    void box(Vec3 center, Vec3 half);
    // Upright along local y from `base`; radius0 at the bottom, radius1 at
    // the top (0 makes a cone). Caps are closed.
    void cylinder(Vec3 base, float radius0, float radius1, float height, int segments = 12);
    void sphere(Vec3 center, Vec3 radii, int rings = 8, int segments = 12);
    // Flat ring lying in the local xz plane, facing up.
    void ring(Vec3 center, float inner, float outer, int segments = 32);
    // Capsule upright along local y, centred; height includes the caps.
    void capsule(Vec3 center, float radius, float height, int rings = 8, int segments = 12);
    // A square bar from a to b (its half thickness `half`).
    void beam(Vec3 a, Vec3 b, float half);
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);  // a b c d around the face
    void triangle(Vec3 a, Vec3 b, Vec3 c);

private:
    uint32_t vertex(Vec3 localPos, Vec3 localNormal, float facet = 0);
    void rows(Vec3 center, Vec3 radii, const std::vector<std::pair<float, float>>& rowsPhiOffset, int segments);
    int facets(int n, int least) const {
        return detail_ <= 0 ? n : std::max(detail_ == 1 ? least : (least + 1) / 2 + 1, (n + detail_) / (detail_ + 1));
    }
    MeshData& out_;
    int detail_ = 0;
    Color color_{1, 1, 1, 1};
    float tint_ = 1;
    Vec3 at_;
    Quat rot_;
};

}  // namespace bf
