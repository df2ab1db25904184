#pragma once
// Baking the navigation mesh, tile by tile, with Recast: the walkable ground
// as triangles in world space and the obstacles as footprints marked out of
// the walkable area before erosion, so agents keep their radius off walls.
#include <vector>

#include "platform/engine/math.h"
#include "platform/nav/nav_world.h"

namespace bf {

class Scene;

// Every walkable GroundCollider of the scene, as one triangle soup.
struct NavGround {
    std::vector<float> verts;  // x, y, z
    std::vector<int> tris;     // upward winding
    std::vector<float> triBounds;  // per triangle: min x, min z, max x, max z
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    bool empty() const { return tris.empty(); }
};

// An obstacle's footprint on the ground: a convex polygon in x-z and the
// height range it cuts.
struct NavObstacleShape {
    std::vector<float> hull;  // x, y, z per corner (y unused)
    float ymin = 0, ymax = 0;
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    bool operator==(const NavObstacleShape&) const = default;
};

// The grid of tiles laid over the ground's bounds.
struct NavTileGrid {
    float origin[3] = {0, 0, 0};
    float tileWidth = 1;  // world units per tile side
    int tilesX = 0, tilesZ = 0;
};

NavGround collectGround(Scene& scene);
NavObstacleShape obstacleShape(const NavObstacle& obstacle, const NavBakeSettings& settings);
NavTileGrid tileGridFor(const NavGround& ground, const NavBakeSettings& settings);

// Detour tile data for tile (tx, tz), allocated with dtAlloc; null when the
// tile holds nothing walkable (or the build failed, which is logged).
unsigned char* buildTile(const NavGround& ground, const std::vector<NavObstacleShape>& obstacles,
                         const NavBakeSettings& settings, const NavTileGrid& grid, int tx, int tz,
                         int& dataSize);

// The world-space x-z reach of a tile's build, border included.
void tileBuildBounds(const NavBakeSettings& settings, const NavTileGrid& grid, int tx, int tz, float& minX,
                     float& minZ, float& maxX, float& maxZ);

}  // namespace bf
