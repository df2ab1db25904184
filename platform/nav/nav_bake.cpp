/*
 * Turns ground colliders and obstacle boxes into Detour tile data. collectGround gathers one
 * world-space triangle soup with its bounds, tileGridFor lays tiles over those bounds, and
 * obstacleShape reduces each box to a footprint and a height range. buildTile takes all three and
 * runs the Recast stages for one tile, each stage feeding the next, and returns null as soon as
 * one fails or leaves nothing. It only reads its inputs, and its x-z reach comes from
 * tileBuildBounds, which callers can also ask for.
 */
#include "platform/nav/nav_bake.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace bf {

namespace {

// Recast reports its failures through the context; they go to our log.
class BakeContext : public rcContext {
public:
    BakeContext() : rcContext(true) { enableTimer(false); }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Only errors pass; Recast's warnings and progress messages are dropped.
        if (category == RC_LOG_ERROR) log::error("navigation bake: {}", std::string(msg, static_cast<size_t>(len)));
    }
};

// Recast objects must go back through their own free functions. With these deleters, each early
// return in buildTile releases what was built so far.
struct HeightfieldFree { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactFree { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourFree { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshFree { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailFree { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

void addGround(NavGround& out, const GroundCollider& g) {
    // The heights decide the grid: the collider keeps its cell count in range.
    const std::vector<float>& h = g.heights();
    // The rounded root is checked by squaring it: 25 heights give side 5 and pass, while 24 also
    // round to 5 but fail because 5 * 5 is not 24.
    const size_t side = static_cast<size_t>(std::lround(std::sqrt(static_cast<double>(h.size()))));
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
    if (side < 2 || side * side != h.size() || !(g.size.x > 0) || !(g.size.y > 0)) {
        log::once("nav-ground-size:" + std::to_string(g.gameObject().serial()),
                  "{}: ground has no area (size {} x {}); not baked", g.gameObject().name(), g.size.x, g.size.y);
        return;
    }
    const int n = static_cast<int>(side) - 1;

    const GameObject& o = g.gameObject();
    // Vertices of earlier colliders come first in the shared array, so this collider's indices
    // start after them.
    const int base = static_cast<int>(out.verts.size() / 3);
    for (size_t j = 0; j < side; ++j)
        for (size_t i = 0; i < side; ++i) {
            // The grid is centred on the collider: with size.x 10 and n 4, i = 0..4 gives x = -5,
            // -2.5, 0, 2.5, 5. The y of the 2D size runs along z.
            Vec3 local{-g.size.x * 0.5f + g.size.x * static_cast<float>(i) / static_cast<float>(n),
                       h[j * side + i],
                       -g.size.y * 0.5f + g.size.y * static_cast<float>(j) / static_cast<float>(n)};
            Vec3 w = o.transformPoint(local + g.center);
            out.verts.insert(out.verts.end(), {w.x, w.y, w.z});
        }
    auto vert = [&](int idx) {
        const float* v = &out.verts[static_cast<size_t>(idx) * 3];
        return Vec3{v[0], v[1], v[2]};
    };
    auto addTri = [&](int a, int b, int c) {
        Vec3 va = vert(a), vb = vert(b), vc = vert(c);
        // Recast wants the walkable side up; a mirrored or turned ground flips it.
        if (cross(vb - va, vc - va).y < 0) std::swap(b, c);
        out.tris.insert(out.tris.end(), {a, b, c});
        // Bounds in x-z, four floats per triangle in step with tris, let buildTile discard far
        // triangles without reading their vertices.
        out.triBounds.insert(out.triBounds.end(), {std::min({va.x, vb.x, vc.x}), std::min({va.z, vb.z, vc.z}),
                                                   std::max({va.x, vb.x, vc.x}), std::max({va.z, vb.z, vc.z})});
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Rows hold n + 1 vertices. With base 0, n 4, j 1 and i 2, the corners are v00 = 7,
            // v10 = 8, v01 = 12 and v11 = 13.
            int v00 = base + j * (n + 1) + i, v10 = v00 + 1, v01 = v00 + n + 1, v11 = v01 + 1;
            addTri(v00, v01, v11);
            addTri(v00, v11, v10);
        }
}

// Convex hull of points in x-z (monotone chain), counter-clockwise.
std::vector<Vec2> hull2d(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // unique removes only adjacent equals, so it relies on the sort. Top and bottom corners of an
    // upright box can land on the same x-z point.
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    // Twice the signed area of o, a, b: positive for a left turn, zero on a line. Popping at <= 0
    // also drops points along a straight edge.
    auto turn = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The way back builds the other chain. The bound t keeps it from popping corners of the first
    // one, whose last point is where this chain begins.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The last point pushed is the starting point again, so it is dropped. Points all on one line
    // leave two corners, which buildTile skips.
    h.resize(k - 1);
    return h;
}

}  // namespace

NavGround collectGround(Scene& scene) {
    NavGround out;
    for (GameObject* o : scene.allObjects()) {
        if (!o->activeInHierarchy() || o->removing()) continue;
        for (auto& b : o->behaviours())
            if (auto* g = dynamic_cast<GroundCollider*>(b.get()); g && g->enabled() && g->walkable) addGround(out, *g);
    }
    // rcCalcBounds reads the first vertex unconditionally, so with no ground the bounds stay zero.
    if (!out.verts.empty()) rcCalcBounds(out.verts.data(), static_cast<int>(out.verts.size() / 3), out.bmin, out.bmax);
    return out;
}

NavObstacleShape obstacleShape(const NavObstacle& obstacle, const NavBakeSettings& settings) {
    const GameObject& o = obstacle.gameObject();
    std::vector<Vec2> pts;
    NavObstacleShape s;
    s.ymin = INFINITY;
    s.ymax = -INFINITY;
    Vec3 half = obstacle.size * 0.5f;
    // The three bits of c choose the signs of x, y and z: c = 5 is +x, -y, +z. All eight corners
    // are needed because a tilted box can have any of them on its outline.
    for (int c = 0; c < 8; ++c) {
        Vec3 local = obstacle.center + Vec3{c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y, c & 4 ? half.z : -half.z};
        Vec3 w = o.transformPoint(local);
        pts.push_back({w.x, w.z});
        s.ymin = std::min(s.ymin, w.y);
        s.ymax = std::max(s.ymax, w.y);
    }
    // Ground a little below the box's foot is still under it.
    s.ymin -= settings.agentMaxClimb;
    std::vector<Vec2> h = hull2d(pts);
    s.minX = s.minZ = INFINITY;
    s.maxX = s.maxZ = -INFINITY;
    for (Vec2 p : h) {
        s.hull.insert(s.hull.end(), {p.x, 0.0f, p.y});
        s.minX = std::min(s.minX, p.x);
        s.maxX = std::max(s.maxX, p.x);
        s.minZ = std::min(s.minZ, p.y);
        s.maxZ = std::max(s.maxZ, p.y);
    }
    return s;
}

NavTileGrid tileGridFor(const NavGround& ground, const NavBakeSettings& settings) {
    NavTileGrid g;
    std::copy(ground.bmin, ground.bmin + 3, g.origin);
    // buildTile applies the same minimum of 16 cells; the two must agree, or tiles would not match
    // their places in the grid.
    g.tileWidth = static_cast<float>(std::max(settings.tileSize, 16)) * settings.cellSize;
    // Rounded up so the far edge is covered: 100 units of ground with tiles 16 wide need 7. A flat
    // extent still gets one tile.
    g.tilesX = std::max(1, static_cast<int>(std::ceil((ground.bmax[0] - ground.bmin[0]) / g.tileWidth)));
    g.tilesZ = std::max(1, static_cast<int>(std::ceil((ground.bmax[2] - ground.bmin[2]) / g.tileWidth)));
    return g;
}

namespace {
// Agent radius in cells, rounded up, plus 3 spare: radius 0.5 with cells of 0.2 gives 3 + 3 = 6.
// Erosion at the edge of the built area then stays in the border instead of opening gaps between
// tiles.
int borderCells(const NavBakeSettings& s) { return static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3; }
}  // namespace

// Neighbouring builds overlap by the border on each side, so a change just outside a tile can
// still alter it.
void tileBuildBounds(const NavBakeSettings& settings, const NavTileGrid& grid, int tx, int tz, float& minX,
                     float& minZ, float& maxX, float& maxZ) {
    const float border = static_cast<float>(borderCells(settings)) * settings.cellSize;
    minX = grid.origin[0] + static_cast<float>(tx) * grid.tileWidth - border;
    minZ = grid.origin[2] + static_cast<float>(tz) * grid.tileWidth - border;
    maxX = grid.origin[0] + static_cast<float>(tx + 1) * grid.tileWidth + border;
    maxZ = grid.origin[2] + static_cast<float>(tz + 1) * grid.tileWidth + border;
}

unsigned char* buildTile(const NavGround& ground, const std::vector<NavObstacleShape>& obstacles,
                         const NavBakeSettings& s, const NavTileGrid& grid, int tx, int tz, int& dataSize) {
    dataSize = 0;
    BakeContext ctx;
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so cell rounding never favours the agent.
    // With cells 0.15 high, height 2 becomes 14 cells and climb 0.4 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = std::max(s.tileSize, 16);
    cfg.borderSize = borderCells(s);
    // Must span the same area as tileBuildBounds: 64 cells with a border of 6 make 76.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    cfg.detailSampleDist = s.cellSize * 6.0f;
    cfg.detailSampleMaxError = s.cellHeight;

    tileBuildBounds(s, grid, tx, tz, cfg.bmin[0], cfg.bmin[2], cfg.bmax[0], cfg.bmax[2]);
    cfg.bmin[1] = ground.bmin[1] - 1.0f;
    cfg.bmax[1] = ground.bmax[1] + s.agentHeight + 1.0f;

    std::vector<int> tris;
    for (size_t t = 0; t < ground.tris.size() / 3; ++t) {
        const float* b = &ground.triBounds[t * 4];
        // Entries 1 and 3 of the bounds are z, hence the comparison with index 2 of the config.
        // Only the index list is filtered; the vertices stay whole, so indices remain valid.
        if (b[0] > cfg.bmax[0] || b[2] < cfg.bmin[0] || b[1] > cfg.bmax[2] || b[3] < cfg.bmin[2]) continue;
        tris.insert(tris.end(), ground.tris.begin() + static_cast<long>(t * 3), ground.tris.begin() + static_cast<long>(t * 3 + 3));
    }
    if (tris.empty()) return nullptr;
    const int nt = static_cast<int>(tris.size() / 3);
    const int nv = static_cast<int>(ground.verts.size() / 3);

    std::unique_ptr<rcHeightfield, HeightfieldFree> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return nullptr;
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    // Triangles steeper than the slope limit keep area 0 but are still rasterized, so they remain
    // solid without being walkable.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, ground.verts.data(), nv, tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, ground.verts.data(), nv, tris.data(), areas.data(), nt, *hf, cfg.walkableClimb))
        return nullptr;
    // This filter can make spans walkable again, so it runs before the two that only take
    // walkability away.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return nullptr;
    hf.reset();
    // Cut the obstacles before eroding, so the agent radius is kept off them too.
    for (const NavObstacleShape& o : obstacles) {
        // Fewer than nine floats is fewer than three corners: no area to cut.
        if (o.hull.size() < 9) continue;
        if (o.minX > cfg.bmax[0] || o.maxX < cfg.bmin[0] || o.minZ > cfg.bmax[2] || o.maxZ < cfg.bmin[2]) continue;
        rcMarkConvexPolyArea(&ctx, o.hull.data(), static_cast<int>(o.hull.size() / 3), o.ymin, o.ymax, RC_NULL_AREA,
                             *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
    // Layer partitioning: near watershed quality at a fraction of its cost on tiles.
    if (!rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) return nullptr;

    std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return nullptr;
    if (cset->nconts == 0) return nullptr;
    std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return nullptr;
    std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return nullptr;
    if (pmesh->npolys == 0) return nullptr;
    // Detour's vertex indices are 16 bits wide and 0xffff is reserved, so a larger tile cannot be
    // stored.
    if (pmesh->nverts >= 0xffff) {
        log::error("navigation bake: tile {},{} has too many vertices ({})", tx, tz, pmesh->nverts);
        return nullptr;
    }
    // Detour's default query filter passes a polygon only if it shares a flag bit with the filter,
    // so flag 0 shuts it out of paths.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike their namesakes in cfg, which count cells.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // The mesh's own bounds, not cfg's: Recast has already taken the border off them, so the tile
    // fits its grid square.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&p, &data, &dataSize)) {
        log::error("navigation bake: tile {},{} could not be made", tx, tz);
        return nullptr;
    }
    // Ownership passes to the caller, with the byte count in dataSize.
    return data;
}

}  // namespace bf
