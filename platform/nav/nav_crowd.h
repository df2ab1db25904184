#pragma once
// The crowd of agents walking on the navigation mesh: paths, corners to
// steer by, separation, velocity sampling around neighbours and walls, and
// pushing overlapping agents apart. Agents keep DetourCrowd's agent record
// (dtCrowdAgent) so the world reads them the same way.
//
// A step is a series of passes over the agents, each spread over the job
// pool. In a pass an agent reads only what its neighbours had before the
// pass and writes only its own record, so the step is the same on one thread
// or many. Only the long path searches (a shared queue with a fixed budget
// per step) and the path shortening run on the calling thread, in agent order.
// Only nav .cpp files include this; Detour types stay out of game headers.
#include <DetourCrowd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace bf {

class JobPool;

class NavCrowd {
public:
    NavCrowd();
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    bool init(int maxAgents, float maxAgentRadius, dtNavMesh* mesh);
    // One set of avoidance settings, for every agent (the index is kept for DetourCrowd's call shape).
    void setObstacleAvoidanceParams(int, const dtObstacleAvoidanceParams* p) { avoidance_ = *p; }
    const dtObstacleAvoidanceParams* getObstacleAvoidanceParams(int) const { return &avoidance_; }

    // -1 when full or `pos` has no mesh near (the agent is then invalid).
    int addAgent(const float* pos, const dtCrowdAgentParams* params);
    void removeAgent(int idx);
    void updateAgentParameters(int idx, const dtCrowdAgentParams* params);
    const dtCrowdAgent* getAgent(int idx) const { return &agents_[idx]; }
    dtCrowdAgent* getEditableAgent(int idx) { return &agents_[idx]; }

    bool requestMoveTarget(int idx, dtPolyRef ref, const float* pos);
    bool requestMoveVelocity(int idx, const float* vel);

    void update(float dt, JobPool& jobs);
    // Tiles of the mesh were built again: every agent's walls are checked anew.
    void meshChanged() {
        std::fill(boundaryChecked_.begin(), boundaryChecked_.end(), 0);
        std::fill(moved_.begin(), moved_.end(), Moved{});
    }
    // Agents off the mesh after the last step (the mesh went from under them).
    int invalidAgents() const { return invalid_; }

    // Worker-side scratch (a query per piece of a pass); public for the .cpp.
    struct Scratch;

private:
    void requestReplan(dtCrowdAgent& ag);
    void resetBoundary(dtCrowdAgent& ag);
    bool boundaryValid(dtCrowdAgent& ag, Scratch& s);
    void checkPath(dtCrowdAgent& ag, float dt, Scratch& s);
    void quickSearch(dtCrowdAgent& ag, Scratch& s);
    void notePaths(int i, float dt);
    void updatePathQueue();
    void optimizeTopology();
    void buildGrid(JobPool& jobs);
    void steer(int i, Scratch& s);
    void avoid(int i, Scratch& s);
    void collide(int i, const float* from, float* to) const;
    void moveAlongMesh(int slot, dtCrowdAgent& ag, const float* to, Scratch& s);
    // Runs fn(place in active_, scratch of its piece) over the active agents.
    template <class Fn>
    void pass(JobPool& jobs, size_t grain, Fn&& fn);

    int maxAgents_ = 0;
    float maxRadius_ = 0;
    float placeExtents_[3] = {};
    std::unique_ptr<dtCrowdAgent[]> agents_;
    int firstFree_ = 0;
    dtNavMesh* mesh_ = nullptr;
    dtQueryFilter filter_;
    dtObstacleAvoidanceParams avoidance_{};
    dtPathQueue pathQueue_;
    std::vector<std::unique_ptr<Scratch>> scratch_;  // [0] also serves the calling thread

    std::vector<unsigned char> inUse_;  // per slot: the agent's `active`, side by side to scan
    // Per slot: the walls around the agent passed their check, and neither
    // they nor the mesh changed since.
    std::vector<unsigned char> boundaryChecked_;
    // Per slot: where the last move along the mesh left the agent and the
    // polygon it then stood on (0: none since the mesh changed), and whether
    // that spot was found inside that polygon.
    struct Moved {
        float pos[3] = {};
        dtPolyRef ref = 0;
        bool inside = false;
    };
    std::vector<Moved> moved_;
    std::vector<int> active_;    // slots of the active agents, in slot order
    std::vector<int> activeOf_;  // and each slot's place in active_ (-1: none)
    // Neighbour grid: agents (positions in active_) sorted by cell.
    float cellSize_ = 1;
    float gridMinX_ = 0, gridMinZ_ = 0;
    int gridW_ = 0, gridH_ = 0;
    // Agents sorted by cell, with what a neighbour search reads, side by side.
    struct GridItem {
        float x, y, z, height;
        int slot;
    };
    std::vector<int> cellStart_;
    std::vector<GridItem> cellItems_;
    std::vector<GridItem> gathered_;  // by place in active_ (slot -1: not a finite position)
    std::vector<int> cellOf_;
    // Per place in active_: radius, and the places of the neighbours found.
    std::vector<float> radius_;
    std::vector<int> neighbourAt_;
    // By place in active_: the velocity after this step's acceleration, and
    // the positions, double-buffered through the pushing rounds.
    std::vector<float> vel_, posA_, posB_;
    // Per piece of the first pass: who waits for the path queue, who for a
    // path, who may shorten its corridor; joined in piece order afterwards.
    struct PathNotes {
        int nqueue = 0;
        dtCrowdAgent* queue[8];
        float keys[8];
        std::vector<int> waiting;  // places in active_
        dtCrowdAgent* topology = nullptr;
        float topologyKey = 0;
    };
    std::vector<PathNotes> notes_;
    std::vector<int> waiting_;  // places of the agents waiting for a path, in order
    std::vector<int> invalidIn_;  // per piece of the last pass
    int invalid_ = 0;
};

}  // namespace bf
