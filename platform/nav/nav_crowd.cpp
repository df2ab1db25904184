#include "platform/nav/nav_crowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/job_pool.h"
#include "platform/nav/nav_world.h"

namespace bf {

namespace {

constexpr int kMaxPathResult = 256;
constexpr int kCommonNodes = 512;
constexpr int kPathQueueNodes = 4096;
// Path queue budget per step and requests fed to it per step.
constexpr int kPathQueueIters = 100;
constexpr int kPathQueueAgents = 8;
// Search nodes of the quick search toward a new goal.
constexpr int kQuickSearchIters = 20;
constexpr int kQuickSearchPolys = 32;
constexpr int kCheckLookahead = 10;
constexpr float kTargetReplanDelay = 1.0f;
constexpr float kTopologyOptTime = 0.5f;
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionIterations = 4;
// Agents per piece of a pass. Each piece has its own queries, so the split is
// fixed by this, not by the thread count.
constexpr size_t kGrain = 64;
// Passes of a few arithmetic steps per agent take bigger pieces (a multiple
// of kGrain, so each piece still finds its own queries).
constexpr size_t kLightGrain = 4 * kGrain;
// The neighbour grid stays below this many cells; a wider spread gets coarser cells.
constexpr long kMaxGridCells = 1 << 20;

bool movingToTarget(const dtCrowdAgent& ag) {
    return ag.targetState != DT_CROWDAGENT_TARGET_NONE && ag.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

// Keeps the nearest neighbours, ascending by distance, ties by slot, so the
// result does not depend on the order they were found in.
int addNeighbour(int idx, float dist, dtCrowdNeighbour* neis, int n, int max) {
    int i = n;
    while (i > 0 && (dist < neis[i - 1].dist || (dist == neis[i - 1].dist && idx < neis[i - 1].idx))) --i;
    if (i >= max) return n;
    int last = std::min(n, max - 1);
    for (int k = last; k > i; --k) neis[k] = neis[k - 1];
    neis[i] = {idx, dist};
    return std::min(n + 1, max);
}

// The direction toward the next corner, bent toward the one after it so the
// agent cuts the turn.
void smoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    const float* p1 = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = dir1[1] = 0;
    float len0 = dtVlen(dir0), len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void straightSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

float distanceToGoal(const dtCrowdAgent& ag, float range) {
    if (!ag.ncorners) return range;
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), range);
    return range;
}

// Velocity toward the avoided one, within the agent's acceleration, then the
// step: into `vel` and `pos`, so neighbours still avoiding in the same pass
// read the agent as it was.
void integrate(const dtCrowdAgent& ag, float dt, float* vel, float* pos) {
    dtVcopy(vel, ag.vel);
    dtVcopy(pos, ag.npos);
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return;
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, vel);
    float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(vel, vel, dv);
    if (dtVlen(vel) > 0.0001f) dtVmad(pos, pos, vel, dt);
    else dtVset(vel, 0, 0, 0);
}

// Keeps the agents that waited longest (first of equals).
int addToQueue(dtCrowdAgent* ag, float key, dtCrowdAgent** queue, float* keys, int n, int max) {
    int i = n;
    while (i > 0 && key > keys[i - 1]) --i;
    if (i >= max) return n;
    int last = std::min(n, max - 1);
    for (int k = last; k > i; --k) {
        queue[k] = queue[k - 1];
        keys[k] = keys[k - 1];
    }
    queue[i] = ag;
    keys[i] = key;
    return std::min(n + 1, max);
}

}  // namespace

struct NavCrowd::Scratch {
    dtNavMeshQuery* query = nullptr;
    dtObstacleAvoidanceQuery* avoid = nullptr;
    dtPolyRef path[kMaxPathResult];

    ~Scratch() {
        dtFreeNavMeshQuery(query);
        dtFreeObstacleAvoidanceQuery(avoid);
    }
};

namespace {
std::unique_ptr<NavCrowd::Scratch> makeScratch(dtNavMesh* mesh) {
    auto s = std::make_unique<NavCrowd::Scratch>();
    s->query = dtAllocNavMeshQuery();
    s->avoid = dtAllocObstacleAvoidanceQuery();
    if (!s->query || dtStatusFailed(s->query->init(mesh, kCommonNodes)) || !s->avoid ||
        !s->avoid->init(DT_CROWDAGENT_MAX_NEIGHBOURS, 8))
        return nullptr;
    return s;
}
}  // namespace

NavCrowd::NavCrowd() = default;
NavCrowd::~NavCrowd() = default;

bool NavCrowd::init(int maxAgents, float maxAgentRadius, dtNavMesh* mesh) {
    maxAgents_ = maxAgents;
    maxRadius_ = maxAgentRadius;
    mesh_ = mesh;
    // Larger than an agent because it also finds a lost agent's spot.
    dtVset(placeExtents_, maxRadius_ * 2.0f, maxRadius_ * 1.5f, maxRadius_ * 2.0f);
    avoidance_ = {};
    avoidance_.velBias = 0.4f;
    avoidance_.weightDesVel = 2.0f;
    avoidance_.weightCurVel = 0.75f;
    avoidance_.weightSide = 0.75f;
    avoidance_.weightToi = 2.5f;
    avoidance_.horizTime = 2.5f;
    avoidance_.gridSize = 33;
    avoidance_.adaptiveDivs = 7;
    avoidance_.adaptiveRings = 2;
    avoidance_.adaptiveDepth = 5;
    if (!pathQueue_.init(kMaxPathResult, kPathQueueNodes, mesh)) return false;
    agents_ = std::make_unique<dtCrowdAgent[]>(static_cast<size_t>(maxAgents));
    for (int i = 0; i < maxAgents; ++i) {
        agents_[i].active = false;
        if (!agents_[i].corridor.init(kMaxPathResult)) return false;
    }
    firstFree_ = 0;
    inUse_.assign(static_cast<size_t>(maxAgents), 0);
    boundaryChecked_.assign(static_cast<size_t>(maxAgents), 0);
    moved_.assign(static_cast<size_t>(maxAgents), Moved{});
    scratch_.clear();
    auto s = makeScratch(mesh);
    if (!s) return false;
    scratch_.push_back(std::move(s));
    return true;
}

int NavCrowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
    int idx = firstFree_;
    while (idx < maxAgents_ && inUse_[static_cast<size_t>(idx)]) ++idx;
    if (idx >= maxAgents_) return -1;
    firstFree_ = idx + 1;
    dtCrowdAgent& ag = agents_[idx];
    ag.params = *params;
    float nearest[3];
    dtPolyRef ref = 0;
    dtVcopy(nearest, pos);
    if (dtStatusFailed(scratch_[0]->query->findNearestPoly(pos, placeExtents_, &filter_, &ref, nearest))) {
        dtVcopy(nearest, pos);
        ref = 0;
    }
    ag.corridor.reset(ref, nearest);
    resetBoundary(ag);
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.targetReplanTime = 0;
    ag.nneis = 0;
    ag.ncorners = 0;
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.disp, 0, 0, 0);
    dtVcopy(ag.npos, nearest);
    ag.desiredSpeed = 0;
    ag.state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
    ag.targetRef = 0;
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.active = true;
    inUse_[static_cast<size_t>(idx)] = 1;
    return idx;
}

void NavCrowd::removeAgent(int idx) {
    if (idx < 0 || idx >= maxAgents_) return;
    agents_[idx].active = false;
    inUse_[static_cast<size_t>(idx)] = 0;
    firstFree_ = std::min(firstFree_, idx);
}

void NavCrowd::updateAgentParameters(int idx, const dtCrowdAgentParams* params) {
    if (idx >= 0 && idx < maxAgents_) agents_[idx].params = *params;
}

bool NavCrowd::requestMoveTarget(int idx, dtPolyRef ref, const float* pos) {
    if (idx < 0 || idx >= maxAgents_ || !ref) return false;
    dtCrowdAgent& ag = agents_[idx];
    ag.targetRef = ref;
    dtVcopy(ag.targetPos, pos);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return true;
}

bool NavCrowd::requestMoveVelocity(int idx, const float* vel) {
    if (idx < 0 || idx >= maxAgents_) return false;
    dtCrowdAgent& ag = agents_[idx];
    ag.targetRef = 0;
    dtVcopy(ag.targetPos, vel);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_VELOCITY;
    return true;
}

void NavCrowd::requestReplan(dtCrowdAgent& ag) {
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = true;
    ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
}

void NavCrowd::resetBoundary(dtCrowdAgent& ag) {
    ag.boundary.reset();
    boundaryChecked_[static_cast<size_t>(&ag - agents_.get())] = 0;
}

// A boundary's polygons stay valid until it or the mesh changes: once it
// passed the check it needs no other.
bool NavCrowd::boundaryValid(dtCrowdAgent& ag, Scratch& s) {
    unsigned char& checked = boundaryChecked_[static_cast<size_t>(&ag - agents_.get())];
    if (checked) return true;
    const bool valid = ag.boundary.isValid(s.query, &filter_);
    checked = valid;
    return valid;
}

template <class Fn>
void NavCrowd::pass(JobPool& jobs, size_t grain, Fn&& fn) {
    const size_t n = active_.size();
    jobs.forEach(n, grain, [&](size_t begin, size_t end) {
        Scratch& s = *scratch_[begin / kGrain];
        for (size_t i = begin; i < end; ++i) fn(static_cast<int>(i), s);
    });
}

// The agent's spot and its corridor are still on the mesh (an obstacle may
// have cut them away); replan when they are not or the path ends short.
void NavCrowd::checkPath(dtCrowdAgent& ag, float dt, Scratch& s) {
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return;
    ag.targetReplanTime += dt;
    bool replan = false;
    float agentPos[3];
    dtPolyRef agentRef = ag.corridor.getFirstPoly();
    dtVcopy(agentPos, ag.npos);
    if (!s.query->isValidPolyRef(agentRef, &filter_)) {
        float nearest[3];
        dtVcopy(nearest, agentPos);
        agentRef = 0;
        s.query->findNearestPoly(ag.npos, placeExtents_, &filter_, &agentRef, nearest);
        dtVcopy(agentPos, nearest);
        if (!agentRef) {
            ag.corridor.reset(0, agentPos);
            ag.partial = false;
            resetBoundary(ag);
            ag.state = DT_CROWDAGENT_STATE_INVALID;
            return;
        }
        ag.corridor.fixPathStart(agentRef, agentPos);
        resetBoundary(ag);
        dtVcopy(ag.npos, agentPos);
        replan = true;
    }
    if (!movingToTarget(ag)) return;
    if (ag.targetState != DT_CROWDAGENT_TARGET_FAILED) {
        if (!s.query->isValidPolyRef(ag.targetRef, &filter_)) {
            float nearest[3];
            dtVcopy(nearest, ag.targetPos);
            ag.targetRef = 0;
            s.query->findNearestPoly(ag.targetPos, placeExtents_, &filter_, &ag.targetRef, nearest);
            dtVcopy(ag.targetPos, nearest);
            replan = true;
        }
        if (!ag.targetRef) {
            ag.corridor.reset(agentRef, agentPos);
            ag.partial = false;
            ag.targetState = DT_CROWDAGENT_TARGET_NONE;
        }
    }
    if (!ag.corridor.isValid(kCheckLookahead, s.query, &filter_)) replan = true;
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.targetReplanTime > kTargetReplanDelay &&
        ag.corridor.getPathCount() < kCheckLookahead && ag.corridor.getLastPoly() != ag.targetRef)
        replan = true;
    if (replan && ag.targetState != DT_CROWDAGENT_TARGET_NONE) requestReplan(ag);
}

// A short search toward a new goal so the agent sets off at once; a goal
// it does not reach goes to the path queue for the whole path.
void NavCrowd::quickSearch(dtCrowdAgent& ag, Scratch& s) {
    if (ag.state == DT_CROWDAGENT_STATE_INVALID || ag.targetState != DT_CROWDAGENT_TARGET_REQUESTING) return;
    const dtPolyRef* path = ag.corridor.getPath();
    const int npath = ag.corridor.getPathCount();
    float reqPos[3];
    dtPolyRef reqPath[kQuickSearchPolys];
    int reqPathCount = 0;
    s.query->initSlicedFindPath(path[0], ag.targetRef, ag.npos, ag.targetPos, &filter_);
    s.query->updateSlicedFindPath(kQuickSearchIters, nullptr);
    dtStatus status = ag.targetReplan  // keep to the steady path while replanning
                          ? s.query->finalizeSlicedFindPathPartial(path, npath, reqPath, &reqPathCount,
                                                                   kQuickSearchPolys)
                          : s.query->finalizeSlicedFindPath(reqPath, &reqPathCount, kQuickSearchPolys);
    if (!dtStatusFailed(status) && reqPathCount > 0) {
        if (reqPath[reqPathCount - 1] != ag.targetRef) {
            // Partial: aim inside the last polygon reached.
            if (dtStatusFailed(s.query->closestPointOnPoly(reqPath[reqPathCount - 1], ag.targetPos, reqPos, nullptr)))
                reqPathCount = 0;
        } else {
            dtVcopy(reqPos, ag.targetPos);
        }
    } else {
        reqPathCount = 0;
    }
    if (!reqPathCount) {
        dtVcopy(reqPos, ag.npos);
        reqPath[0] = path[0];
        reqPathCount = 1;
    }
    ag.corridor.setCorridor(reqPos, reqPath, reqPathCount);
    resetBoundary(ag);
    ag.partial = false;
    if (reqPath[reqPathCount - 1] == ag.targetRef) {
        ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        ag.targetReplanTime = 0;
    } else {
        ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
    }
}

// After an agent's path check, on its piece's thread: what the path queue
// and the corridor shortening will want of it this step.
void NavCrowd::notePaths(int i, float dt) {
    dtCrowdAgent& ag = agents_[active_[static_cast<size_t>(i)]];
    PathNotes& n = notes_[static_cast<size_t>(i) / kGrain];
    if (ag.state != DT_CROWDAGENT_STATE_INVALID && ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
        n.nqueue = addToQueue(&ag, ag.targetReplanTime, n.queue, n.keys, n.nqueue, kPathQueueAgents);
    if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) n.waiting.push_back(i);
    // The path queue changes a target's state only between states that
    // move to it, so the choice made here is the one made after it.
    if (ag.state != DT_CROWDAGENT_STATE_WALKING || !movingToTarget(ag) ||
        !(ag.params.updateFlags & DT_CROWD_OPTIMIZE_TOPO))
        return;
    ag.topologyOptTime += dt;
    if (ag.topologyOptTime >= kTopologyOptTime && (!n.topology || ag.topologyOptTime > n.topologyKey)) {
        n.topology = &ag;
        n.topologyKey = ag.topologyOptTime;
    }
}

// Feeds the longest-waiting agents to the path queue, runs it for its budget
// and hands finished paths back, merged behind the corridor walked meanwhile.
void NavCrowd::updatePathQueue() {
    // The longest waits of each piece, joined in piece order: the same as
    // one look over all agents in order (first of equals).
    dtCrowdAgent* queue[kPathQueueAgents];
    float keys[kPathQueueAgents];
    int nqueue = 0;
    for (const PathNotes& n : notes_)
        for (int k = 0; k < n.nqueue; ++k)
            nqueue = addToQueue(n.queue[k], n.keys[k], queue, keys, nqueue, kPathQueueAgents);
    waiting_.clear();
    for (const PathNotes& n : notes_) waiting_.insert(waiting_.end(), n.waiting.begin(), n.waiting.end());
    const size_t before = waiting_.size();
    for (int i = 0; i < nqueue; ++i) {
        dtCrowdAgent& ag = *queue[i];
        ag.targetPathqRef = pathQueue_.request(ag.corridor.getLastPoly(), ag.targetRef, ag.corridor.getTarget(),
                                               ag.targetPos, &filter_);
        if (ag.targetPathqRef != DT_PATHQ_INVALID) {
            ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
            waiting_.push_back(activeOf_[static_cast<size_t>(&ag - agents_.get())]);
        }
    }
    if (waiting_.size() != before) std::sort(waiting_.begin(), waiting_.end());
    pathQueue_.update(kPathQueueIters);

    dtPolyRef* res = scratch_[0]->path;
    dtNavMeshQuery* query = scratch_[0]->query;
    for (int place : waiting_) {
        dtCrowdAgent& ag = agents_[active_[static_cast<size_t>(place)]];
        if (ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
        dtStatus status = pathQueue_.getRequestStatus(ag.targetPathqRef);
        if (dtStatusFailed(status)) {
            ag.targetPathqRef = DT_PATHQ_INVALID;
            ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
            ag.targetReplanTime = 0;
            continue;
        }
        if (!dtStatusSucceed(status)) continue;
        const dtPolyRef* path = ag.corridor.getPath();
        const int npath = ag.corridor.getPathCount();
        float targetPos[3];
        dtVcopy(targetPos, ag.targetPos);
        int nres = 0;
        status = pathQueue_.getPathResult(ag.targetPathqRef, res, &nres, kMaxPathResult);
        bool valid = !dtStatusFailed(status) && nres > 0;
        ag.partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
        // The path starts where the request was made: the corridor's end then.
        if (valid && path[npath - 1] != res[0]) valid = false;
        if (valid) {
            if (npath > 1) {
                if ((npath - 1) + nres > kMaxPathResult) nres = kMaxPathResult - (npath - 1);
                std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * static_cast<size_t>(nres));
                std::memcpy(res, path, sizeof(dtPolyRef) * static_cast<size_t>(npath - 1));
                nres += npath - 1;
                // Drop out-and-back detours where the two parts meet.
                for (int j = 0; j < nres; ++j)
                    if (j - 1 >= 0 && j + 1 < nres && res[j - 1] == res[j + 1]) {
                        std::memmove(res + (j - 1), res + (j + 1), sizeof(dtPolyRef) * static_cast<size_t>(nres - (j + 1)));
                        nres -= 2;
                        j -= 2;
                    }
            }
            if (res[nres - 1] != ag.targetRef) {
                float nearest[3];
                if (dtStatusSucceed(query->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr)))
                    dtVcopy(targetPos, nearest);
                else
                    valid = false;
            }
        }
        if (valid) {
            ag.corridor.setCorridor(targetPos, res, nres);
            resetBoundary(ag);
            ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        } else {
            ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
        }
        ag.targetReplanTime = 0;
    }
}

// One agent a step (the one that waited longest) shortens its corridor.
void NavCrowd::optimizeTopology() {
    dtCrowdAgent* best = nullptr;
    float key = 0;
    for (const PathNotes& n : notes_)
        if (n.topology && (!best || n.topologyKey > key)) {
            best = n.topology;
            key = n.topologyKey;
        }
    if (best) {
        best->corridor.optimizePathTopology(scratch_[0]->query, &filter_);
        best->topologyOptTime = 0;
    }
}

// Sorts the agents into square cells, half as wide as the widest neighbour
// search, each row of cells one run of items. What it reads of each agent is
// gathered first, side by side, on the job pool.
void NavCrowd::buildGrid(JobPool& jobs) {
    const size_t n = active_.size();
    radius_.resize(n);
    gathered_.resize(n);
    const size_t pieces = (n + kLightGrain - 1) / kLightGrain;
    struct Bounds {
        float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY, range = 0;
    };
    std::vector<Bounds> bounds(pieces);
    // A position that is not a number (bad data) finds no neighbours and is nobody's.
    auto finite = [](const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); };
    jobs.forEach(n, kLightGrain, [&](size_t begin, size_t end) {
        Bounds& b = bounds[begin / kLightGrain];
        for (size_t i = begin; i < end; ++i) {
            const int slot = active_[i];
            const dtCrowdAgent& ag = agents_[slot];
            radius_[i] = ag.params.radius;
            b.range = std::max(b.range, ag.params.collisionQueryRange);
            gathered_[i] = {ag.npos[0], ag.npos[1], ag.npos[2], ag.params.height, finite(ag.npos) ? slot : -1};
            if (!finite(ag.npos)) continue;
            b.minX = std::min(b.minX, ag.npos[0]);
            b.maxX = std::max(b.maxX, ag.npos[0]);
            b.minZ = std::min(b.minZ, ag.npos[2]);
            b.maxZ = std::max(b.maxZ, ag.npos[2]);
        }
    });
    float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY, range = maxRadius_;
    for (const Bounds& b : bounds) {
        minX = std::min(minX, b.minX);
        maxX = std::max(maxX, b.maxX);
        minZ = std::min(minZ, b.minZ);
        maxZ = std::max(maxZ, b.maxZ);
        range = std::max(range, b.range);
    }
    gridW_ = gridH_ = 0;
    cellItems_.clear();
    if (!(minX <= maxX) || !(minZ <= maxZ)) return;
    // Half the widest search: a search looks at 5 x 5 cells, less of them
    // outside its circle than with 3 x 3 cells of the full width.
    cellSize_ = std::max(range * 0.5f, 0.01f);
    auto cells = [&](float extent) { return static_cast<long>(extent / cellSize_) + 1; };
    while (cells(maxX - minX) * cells(maxZ - minZ) > kMaxGridCells) cellSize_ *= 2;
    gridMinX_ = minX;
    gridMinZ_ = minZ;
    gridW_ = static_cast<int>(cells(maxX - minX));
    gridH_ = static_cast<int>(cells(maxZ - minZ));
    cellStart_.assign(static_cast<size_t>(gridW_) * static_cast<size_t>(gridH_) + 1, 0);
    cellOf_.resize(n);
    int placed = 0;
    for (size_t i = 0; i < n; ++i) {
        const GridItem& g = gathered_[i];
        if (g.slot < 0) {
            cellOf_[i] = -1;
            continue;
        }
        int cx = std::clamp(static_cast<int>((g.x - gridMinX_) / cellSize_), 0, gridW_ - 1);
        int cz = std::clamp(static_cast<int>((g.z - gridMinZ_) / cellSize_), 0, gridH_ - 1);
        cellOf_[i] = cz * gridW_ + cx;
        ++cellStart_[static_cast<size_t>(cz * gridW_ + cx) + 1];
        ++placed;
    }
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    cellItems_.resize(static_cast<size_t>(placed));
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        const int cell = cellOf_[i];
        if (cell < 0) continue;
        cellItems_[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = gathered_[i];
    }
}

// Walls near the agent, its nearest neighbours, the corners ahead and the
// velocity it wants: toward the corners, slowing at the end, kept off
// neighbours by separation.
void NavCrowd::steer(int i, Scratch& s) {
    const int slot = active_[static_cast<size_t>(i)];
    dtCrowdAgent& ag = agents_[slot];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return;
    const float range = ag.params.collisionQueryRange;
    if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(range * 0.25f) || !boundaryValid(ag, s)) {
        ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, range, s.query, &filter_);
        boundaryChecked_[static_cast<size_t>(slot)] = 0;
    }

    // Locals, so the scan keeps them in registers while it writes the list.
    dtCrowdNeighbour neis[DT_CROWDAGENT_MAX_NEIGHBOURS];
    int nneis = 0;
    const float px = ag.npos[0], py = ag.npos[1], pz = ag.npos[2], height = ag.params.height;
    const float rangeSqr = dtSqr(range);
    if (gridW_ > 0 && std::isfinite(px) && std::isfinite(pz)) {
        const int x0 = std::max(0, static_cast<int>((px - range - gridMinX_) / cellSize_));
        const int x1 = std::min(gridW_ - 1, static_cast<int>((px + range - gridMinX_) / cellSize_));
        const int z0 = std::max(0, static_cast<int>((pz - range - gridMinZ_) / cellSize_));
        const int z1 = std::min(gridH_ - 1, static_cast<int>((pz + range - gridMinZ_) / cellSize_));
        for (int cz = z0; cz <= z1; ++cz) {
            // The cells of a row lie side by side: one run of items.
            const GridItem* it = cellItems_.data() + cellStart_[static_cast<size_t>(cz * gridW_ + x0)];
            const GridItem* end = cellItems_.data() + cellStart_[static_cast<size_t>(cz * gridW_ + x1) + 1];
            for (; it != end; ++it) {
                const float dx = px - it->x, dz = pz - it->z;
                const float distSqr = dx * dx + dz * dz;
                if (distSqr > rangeSqr || it->slot == slot) continue;
                if (std::fabs(py - it->y) >= (height + it->height) / 2.0f) continue;
                nneis = addNeighbour(it->slot, distSqr, neis, nneis, DT_CROWDAGENT_MAX_NEIGHBOURS);
            }
        }
    }
    ag.nneis = nneis;
    std::copy(neis, neis + nneis, ag.neis);
    int* at = &neighbourAt_[static_cast<size_t>(i) * DT_CROWDAGENT_MAX_NEIGHBOURS];
    for (int j = 0; j < ag.nneis; ++j) at[j] = activeOf_[static_cast<size_t>(ag.neis[j].idx)];

    if (ag.targetState == DT_CROWDAGENT_TARGET_NONE) return;
    float dvel[3] = {0, 0, 0};
    if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
        dtVcopy(dvel, ag.targetPos);
        ag.desiredSpeed = dtVlen(ag.targetPos);
    } else {
        ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys,
                                              DT_CROWDAGENT_MAX_CORNERS, s.query, &filter_);
        // Cut to the corner after next when it is in sight.
        if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0) {
            const float* target = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
            ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, s.query, &filter_);
        }
        if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS) smoothSteerDirection(ag, dvel);
        else straightSteerDirection(ag, dvel);
        const float slowDownRadius = ag.params.radius * 2;
        const float speedScale = distanceToGoal(ag, slowDownRadius) / slowDownRadius;
        ag.desiredSpeed = ag.params.maxSpeed;
        dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);
    }
    if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
        const float separationDist = range;
        const float invSeparationDist = 1.0f / separationDist;
        float w = 0;
        float disp[3] = {0, 0, 0};
        for (int j = 0; j < ag.nneis; ++j) {
            const dtCrowdAgent& nb = agents_[ag.neis[j].idx];
            float diff[3];
            dtVsub(diff, ag.npos, nb.npos);
            diff[1] = 0;
            const float distSqr = dtVlenSqr(diff);
            if (distSqr < 0.00001f || distSqr > dtSqr(separationDist)) continue;
            const float dist = std::sqrt(distSqr);
            const float weight = ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
            dtVmad(disp, disp, diff, weight / dist);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            dtVmad(dvel, dvel, disp, 1.0f / w);
            const float speedSqr = dtVlenSqr(dvel);
            const float desiredSqr = dtSqr(ag.desiredSpeed);
            if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
        }
    }
    dtVcopy(ag.dvel, dvel);
}

// A velocity near the wanted one that keeps off neighbours and walls. With
// nothing near there is nothing to sample: the wanted velocity stands.
void NavCrowd::avoid(int i, Scratch& s) {
    dtCrowdAgent& ag = agents_[active_[static_cast<size_t>(i)]];
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return;
    if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    s.avoid->reset();
    for (int j = 0; j < ag.nneis; ++j) {
        const dtCrowdAgent& nb = agents_[ag.neis[j].idx];
        s.avoid->addCircle(nb.npos, nb.params.radius, nb.vel, nb.dvel);
    }
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
        const float* seg = ag.boundary.getSegment(j);
        if (dtTriArea2D(ag.npos, seg, seg + 3) < 0.0f) continue;
        s.avoid->addSegment(seg, seg + 3);
    }
    if (s.avoid->getObstacleCircleCount() == 0 && s.avoid->getObstacleSegmentCount() == 0) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    s.avoid->sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel, &avoidance_);
}

// One round of pushing overlapping agents apart, from the positions in
// `from` (every agent's, by place in active_) into `to`.
void NavCrowd::collide(int i, const float* from, float* to) const {
    const int slot = active_[static_cast<size_t>(i)];
    const dtCrowdAgent& ag = agents_[slot];
    const float* p = from + 3 * i;
    float disp[3] = {0, 0, 0};
    if (ag.state == DT_CROWDAGENT_STATE_WALKING) {
        float w = 0;
        const int* at = &neighbourAt_[static_cast<size_t>(i) * DT_CROWDAGENT_MAX_NEIGHBOURS];
        for (int j = 0; j < ag.nneis; ++j) {
            const int other = ag.neis[j].idx;
            const float* q = from + 3 * at[j];
            float diff[3];
            dtVsub(diff, p, q);
            diff[1] = 0;
            float dist = dtVlenSqr(diff);
            const float reach = ag.params.radius + radius_[static_cast<size_t>(at[j])];
            if (dist > dtSqr(reach)) continue;
            dist = std::sqrt(dist);
            float pen = reach - dist;
            if (dist < 0.0001f) {
                // On top of each other: part sideways, each its own way.
                if (slot > other) dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                else dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                pen = 0.01f;
            } else {
                pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
            }
            dtVmad(disp, disp, diff, pen);
            w += 1.0f;
        }
        if (w > 0.0001f) dtVscale(disp, disp, 1.0f / w);
    }
    dtVadd(to + 3 * i, p, disp);
}

// The corridor's move to `to`. An agent that neither walked nor was pushed
// since the last move, standing inside the first polygon of its corridor,
// is left as it is: the move would find the point in that polygon at once,
// keep the corridor (unless the polygon comes again further on, which the
// merge would cut out) and set the height the last move set on the same
// polygon at the same spot. Whether the spot is inside is looked up once
// while the agent stands there.
void NavCrowd::moveAlongMesh(int slot, dtCrowdAgent& ag, const float* to, Scratch& s) {
    Moved& last = moved_[static_cast<size_t>(slot)];
    const dtPolyRef first = ag.corridor.getFirstPoly();
    const float* pos = ag.corridor.getPos();
    if (!NavWorld::literalCrowdMoves && last.ref && last.ref == first &&
        std::memcmp(to, pos, sizeof(float) * 3) == 0 && std::memcmp(pos, last.pos, sizeof(float) * 3) == 0 &&
        std::isfinite(to[0]) && std::isfinite(to[1]) && std::isfinite(to[2])) {
        const dtPolyRef* path = ag.corridor.getPath();
        const int npath = ag.corridor.getPathCount();
        bool again = false;
        for (int k = 1; k < npath && !again; ++k) again = path[k] == first;
        if (!again && !last.inside) {
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            if (dtStatusSucceed(mesh_->getTileAndPolyByRef(first, &tile, &poly))) {
                float verts[DT_VERTS_PER_POLYGON * 3];
                const int nverts = poly->vertCount;
                for (int k = 0; k < nverts; ++k) dtVcopy(&verts[k * 3], &tile->verts[poly->verts[k] * 3]);
                last.inside = dtPointInPolygon(to, verts, nverts);
            }
        }
        if (!again && last.inside) return;
    }
    if (ag.corridor.movePosition(to, s.query, &filter_)) {
        dtVcopy(last.pos, ag.corridor.getPos());
        last.ref = ag.corridor.getFirstPoly();
    } else {
        last.ref = 0;
    }
    last.inside = false;
}

void NavCrowd::update(float dt, JobPool& jobs) {
    active_.clear();
    activeOf_.assign(static_cast<size_t>(maxAgents_), -1);
    for (int i = 0; i < maxAgents_; ++i)
        if (inUse_[static_cast<size_t>(i)]) {
            activeOf_[static_cast<size_t>(i)] = static_cast<int>(active_.size());
            active_.push_back(i);
        }
    const size_t n = active_.size();
    invalid_ = 0;
    if (n == 0) return;
    // A query per piece, made here so no piece waits on another.
    const size_t pieces = (n + kGrain - 1) / kGrain;
    while (scratch_.size() < pieces) {
        auto s = makeScratch(mesh_);
        if (!s) {
            invalid_ = 1;  // out of memory: the crowd stands this step; the world looks at each agent
            return;
        }
        scratch_.push_back(std::move(s));
    }

    notes_.resize(pieces);
    for (PathNotes& n : notes_) {
        n.nqueue = 0;
        n.waiting.clear();
        n.topology = nullptr;
    }
    pass(jobs, kGrain, [&](int i, Scratch& s) {
        dtCrowdAgent& ag = agents_[active_[static_cast<size_t>(i)]];
        checkPath(ag, dt, s);
        quickSearch(ag, s);
        notePaths(i, dt);
    });
    updatePathQueue();
    optimizeTopology();
    buildGrid(jobs);
    neighbourAt_.resize(n * DT_CROWDAGENT_MAX_NEIGHBOURS);
    pass(jobs, kGrain, [&](int i, Scratch& s) { steer(i, s); });
    posA_.resize(3 * n);
    posB_.resize(3 * n);
    vel_.resize(3 * n);
    pass(jobs, kGrain, [&](int i, Scratch& s) {
        avoid(i, s);
        const size_t k = 3 * static_cast<size_t>(i);
        integrate(agents_[active_[static_cast<size_t>(i)]], dt, &vel_[k], &posA_[k]);
    });
    float* a = posA_.data();
    float* b = posB_.data();
    for (int iter = 0; iter < kCollisionIterations - 1; ++iter) {
        pass(jobs, kLightGrain, [&](int i, Scratch&) { collide(i, a, b); });
        std::swap(a, b);
    }
    // The last round, then along the mesh to where the agent may stand.
    invalidIn_.assign(pieces, 0);
    pass(jobs, kGrain, [&](int i, Scratch& s) {
        collide(i, a, b);
        dtCrowdAgent& ag = agents_[active_[static_cast<size_t>(i)]];
        if (ag.state == DT_CROWDAGENT_STATE_INVALID) ++invalidIn_[static_cast<size_t>(i) / kGrain];
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) return;
        dtVcopy(ag.vel, &vel_[3 * static_cast<size_t>(i)]);
        moveAlongMesh(active_[static_cast<size_t>(i)], ag, &b[3 * static_cast<size_t>(i)], s);
        dtVcopy(ag.npos, ag.corridor.getPos());
        // Without a path the corridor is just the polygon underfoot.
        if (!movingToTarget(ag)) {
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    });
    for (int k : invalidIn_) invalid_ += k;
}

}  // namespace bf
