#pragma once
// The navigation mesh of a scene and the crowd of agents walking on it
// (Recast, Detour, DetourCrowd). Baked from the walkable ground colliders,
// with the obstacles (castle walls) cut out.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/engine/math.h"

namespace bf {

class Scene;
class NavAgent;
class NavObstacle;

struct NavBakeSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.9f;
    float agentMaxSlope = 45.0f;
    int tileSize = 128;  // cells per tile side; a changed obstacle re-bakes only its tiles
};

class NavWorld {
public:
    NavWorld();
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Builds the mesh from the scene's walkable GroundColliders and its
    // NavObstacles. Agents already on the old mesh are put on the new one.
    bool bake(Scene& scene);
    bool baked() const;
    NavBakeSettings settings;

    // Moves every agent by dt seconds (scaled time) and writes their
    // positions back to their objects. Re-bakes first if an obstacle
    // appeared or went away since the last bake.
    void update(Scene& scene, float dt);

    // Nearest point on the mesh within `searchRadius`; false when none.
    bool nearestPoint(Vec3 p, Vec3& out, float searchRadius = 5.0f) const;
    // Length of the shortest path over the mesh; negative when there is none.
    float pathLength(Vec3 from, Vec3 to) const;

    // Called by the components.
    void add(NavAgent* a);
    void remove(NavAgent* a);
    void obstaclesChanged() { dirty_ = true; }
    void addObstacle(NavObstacle* o);
    void removeObstacle(NavObstacle* o);

    // Engine side: a point snapped onto the mesh for an agent's destination
    // (a wider search than nearestPoint, so a castle's centre finds the
    // ground around it); `ref` is the mesh polygon.
    bool snapDestination(Vec3 p, Vec3& out, unsigned& ref) const;
    int agentsInCrowd() const;
    int tileCount() const;
    // Wall time of the last crowd step alone (benchmarks).
    double lastCrowdStepMs() const { return lastCrowdStepMs_; }
    // Each agent's bookkeeping before and after the crowd's step one agent
    // after another on the calling thread, instead of spread over the job
    // pool: the reference the spread passes must match, bit for bit.
    static bool literalAgentPasses;
    // Every walking agent moves along the mesh each crowd step, also one
    // that stands inside its polygon where the last move left it: the
    // reference for the crowd's shortcut, which must match it bit for bit.
    static bool literalCrowdMoves;
    // Below this many agents those passes cost less than waking the job
    // pool's workers, and the calling thread does them (tests lower it).
    static size_t spreadFrom;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    bool dirty_ = false;
    double lastCrowdStepMs_ = 0;
};

}  // namespace bf
