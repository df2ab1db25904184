#include "platform/nav/nav_world.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/job_pool.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_crowd.h"

namespace bf {

namespace {

constexpr int kInitialCrowd = 4096;
// Sizes the crowd's search for a lost agent's spot (and the least width of
// its neighbour cells). Wider than any unit.
constexpr float kCrowdMaxRadius = 1.5f;
constexpr int kQueryNodes = 4096;
constexpr int kMaxPath = 1024;
// Agents are placed from their object's position, close to the ground.
const float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
// Destinations may lie inside an obstacle (a castle's centre): search wide.
const float kDestinationExtents[3] = {12.0f, 12.0f, 12.0f};
// Below this an agent counts as at the point, whatever its stopping distance.
constexpr float kArriveEpsilon = 0.05f;
// A walking agent that gained less than this in kStallTime is jammed.
constexpr float kProgress = 0.1f;
constexpr float kStallTime = 0.75f;
// Agents per piece of the world's own passes over them.
constexpr size_t kAgentGrain = 128;
constexpr unsigned char kWalkFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                                     DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }
float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
std::string key(const char* what, const NavAgent& a) {
    return std::string("nav:") + what + ":" + std::to_string(a.gameObject().serial());
}

int ilog2(unsigned v) {
    int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

unsigned nextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Where the agent now heads: the planned point, moved along with a
// destination that drifted less than the replanning tolerance.
Vec3 currentTarget(const NavAgent& a) { return a.plannedTarget_ + (a.destination() - a.plannedFrom_); }

}  // namespace

struct NavWorld::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    std::unique_ptr<NavCrowd> crowd;
    int crowdCapacity = 0;
    int inCrowd = 0;
    dtQueryFilter filter;
    NavGround ground;
    NavTileGrid grid;
    std::vector<NavObstacleShape> bakedObstacles;
    std::vector<NavAgent*> agents;
    std::vector<NavObstacle*> obstacles;
    // What each obstacle looked like last frame, to notice one switched off
    // with its object, moved or resized by code.
    struct ObstacleLook {
        bool on = false;
        Vec3 position, scale, size, center;
        Quat rotation;
        bool operator==(const ObstacleLook&) const = default;
    };
    std::vector<ObstacleLook> looks;
    bool retryAll = false;  // the mesh changed: agents off it try again

    // The agent passes spread over the job pool leave some agents, by slot,
    // to the calling thread, which takes them in slot order afterwards.
    enum class Later : unsigned char { Nothing, Prepare, Finish, WalkOn, JamCheck };
    std::vector<Later> later;
    // Each agent's standing before this frame's finish, for the agents
    // earlier in the list that look at it before its turn would have come.
    std::vector<NavAgent::Standing> standingBefore;
    std::vector<unsigned char> parentedIn;  // per piece: an agent's object has a parent

    ~Impl() { freeMesh(); }

    void freeCrowd() {
        crowd.reset();
        crowdCapacity = 0;
        inCrowd = 0;
        for (NavAgent* a : agents) a->crowdIndex = -1;
    }

    void freeMesh() {
        freeCrowd();
        if (query) dtFreeNavMeshQuery(query);
        if (mesh) dtFreeNavMesh(mesh);
        query = nullptr;
        mesh = nullptr;
    }

    bool snap(Vec3 p, const float* extents, Vec3& out, dtPolyRef& ref) const {
        ref = 0;
        if (!query || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        float pos[3] = {p.x, p.y, p.z}, nearest[3];
        if (dtStatusFailed(query->findNearestPoly(pos, extents, &filter, &ref, nearest)) || !ref) return false;
        out = toVec(nearest);
        return true;
    }

    std::vector<NavObstacleShape> currentObstacles(const NavBakeSettings& s) const {
        std::vector<NavObstacleShape> out;
        for (NavObstacle* o : obstacles)
            if (o->activeAndEnabled() && !o->gameObject().removing()) out.push_back(obstacleShape(*o, s));
        return out;
    }

    static ObstacleLook look(const NavObstacle& o) {
        const GameObject& g = o.gameObject();
        return {o.activeAndEnabled() && !g.removing(), g.position(), g.lossyScale(), o.size, o.center, g.rotation()};
    }

    bool obstaclesLookDifferent() {
        bool changed = false;
        for (size_t i = 0; i < obstacles.size(); ++i)
            if (ObstacleLook l = look(*obstacles[i]); !(l == looks[i])) {
                looks[i] = l;
                changed = true;
            }
        return changed;
    }

    bool buildTileAt(const NavBakeSettings& s, int tx, int tz) {
        if (dtTileRef old = mesh->getTileRefAt(tx, tz, 0)) mesh->removeTile(old, nullptr, nullptr);
        int size = 0;
        unsigned char* data = buildTile(ground, bakedObstacles, s, grid, tx, tz, size);
        if (!data) return false;
        if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            log::error("navigation bake: tile {},{} could not be added", tx, tz);
            return false;
        }
        return true;
    }

    static dtCrowdAgentParams params(NavAgent& a) {
        dtCrowdAgentParams p{};
        p.radius = std::max(a.radius, 0.05f);
        p.height = std::max(a.height, 0.1f);
        p.maxAcceleration = std::max(a.acceleration, 0.0f);
        p.maxSpeed = std::max(a.speed, 0.0f);
        p.collisionQueryRange = p.radius * 5.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        // Standing agents steer nothing; they are only pushed apart.
        p.updateFlags = a.holding_ ? 0 : kWalkFlags;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = 0;
        p.userData = &a;
        return p;
    }

    void makeCrowd(int capacity) {
        freeCrowd();
        crowd = std::make_unique<NavCrowd>();
        if (!crowd->init(capacity, kCrowdMaxRadius, mesh)) {
            log::error("navigation: a crowd of {} agents could not be made", capacity);
            crowd.reset();
            return;
        }
        crowdCapacity = capacity;
        // Low-cost sampling: the battle has thousands of agents.
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(0, &oa);
    }

    // Holds the agent where it is, at once: no braking slide.
    void hold(NavAgent& a) {
        dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
        const float zero[3] = {0, 0, 0};
        crowd->requestMoveVelocity(a.crowdIndex, zero);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        a.holding_ = true;
        a.velocity_ = {};
        dtCrowdAgentParams p = params(a);
        crowd->updateAgentParameters(a.crowdIndex, &p);
    }

    // Snaps the agent's destination again (after a mesh change or to absorb
    // a small drift) and sends it there.
    void walk(NavAgent& a, bool resnap) {
        if (resnap || !mesh->isValidPolyRef(a.targetRef_)) {
            Vec3 snapped;
            dtPolyRef ref;
            if (!snap(a.destination_, kDestinationExtents, snapped, ref)) {
                log::once(key("dest", a), "{}: destination ({}, {}, {}) is off the navigation mesh; standing still",
                          a.gameObject().name(), a.destination_.x, a.destination_.y, a.destination_.z);
                a.hasDestination_ = false;
                if (!a.holding_) hold(a);
                return;
            }
            a.plannedFrom_ = a.destination_;
            a.plannedTarget_ = snapped;
            a.targetRef_ = ref;
        }
        float target[3] = {a.plannedTarget_.x, a.plannedTarget_.y, a.plannedTarget_.z};
        crowd->requestMoveTarget(a.crowdIndex, a.targetRef_, target);
        a.destinationDirty = false;
        a.standing_ = NavAgent::Standing::No;
        a.bestRemaining_ = INFINITY;
        a.stallTime_ = 0;
        if (a.holding_) {
            a.holding_ = false;
            dtCrowdAgentParams p = params(a);
            crowd->updateAgentParameters(a.crowdIndex, &p);
        }
    }

    void growCrowd() {
        std::vector<std::pair<NavAgent*, Vec3>> keep;
        for (NavAgent* a : agents)
            if (a->crowdIndex >= 0) keep.push_back({a, toVec(crowd->getAgent(a->crowdIndex)->npos)});
        int capacity = std::max(kInitialCrowd, crowdCapacity * 2);
        makeCrowd(capacity);
        if (!crowd) return;
        for (auto& [a, p] : keep) {
            a->holding_ = false;
            float pos[3] = {p.x, p.y, p.z};
            dtCrowdAgentParams prm = params(*a);
            a->crowdIndex = crowd->addAgent(pos, &prm);
            if (a->crowdIndex < 0) continue;
            ++inCrowd;
            if (a->hasDestination_) a->destinationDirty = true;
            else hold(*a);
        }
    }

    // Puts the agent into the crowd at `p` snapped onto the mesh, and its
    // object there too. False (logged once) when `p` is off the mesh.
    bool place(NavAgent& a, Vec3 p, const float* extents) {
        if (a.crowdIndex >= 0) {
            crowd->removeAgent(a.crowdIndex);
            a.crowdIndex = -1;
            --inCrowd;
        }
        if (!crowd) return false;
        Vec3 snapped;
        dtPolyRef ref;
        if (!snap(p, extents, snapped, ref)) {
            log::once(key("place", a), "{}: at ({}, {}, {}), off the navigation mesh; standing still",
                      a.gameObject().name(), p.x, p.y, p.z);
            a.velocity_ = {};
            a.lastWritten_ = p;
            return false;
        }
        if (inCrowd >= crowdCapacity) growCrowd();
        if (!crowd) return false;
        a.holding_ = false;
        float pos[3] = {snapped.x, snapped.y, snapped.z};
        dtCrowdAgentParams prm = params(a);
        a.crowdIndex = crowd->addAgent(pos, &prm);
        if (a.crowdIndex < 0) {
            log::once(key("add", a), "{}: the crowd refused the agent", a.gameObject().name());
            return false;
        }
        ++inCrowd;
        Vec3 at = toVec(crowd->getAgent(a.crowdIndex)->npos);
        a.gameObject().setPosition(at);
        a.lastWritten_ = at;
        a.velocity_ = {};
        a.standing_ = NavAgent::Standing::No;
        if (a.hasDestination_) a.destinationDirty = true;
        else hold(a);
        return true;
    }

    // Out of the crowd but still known, to rejoin when switched on again.
    void park(NavAgent& a) {
        if (a.crowdIndex >= 0 && crowd) {
            crowd->removeAgent(a.crowdIndex);
            --inCrowd;
        }
        a.crowdIndex = -1;
        a.velocity_ = {};
        a.holding_ = false;
        // Unlike an agent off the mesh, it tries to rejoin on its next step.
        a.lastWritten_ = Vec3{INFINITY, INFINITY, INFINITY};
    }

    // Before the crowd moves: follow code that moved the object, pick up
    // changed settings, and turn destinations, stops and resumes into
    // crowd requests.
    void prepare(NavAgent& a) {
        GameObject& o = a.gameObject();
        if (!a.activeAndEnabled()) {
            // Switched off without being told (a parent went inactive): park it.
            if (a.crowdIndex >= 0) park(a);
            return;
        }
        if (a.crowdIndex < 0) {
            // Off the mesh: try again once the object was moved or the mesh changed.
            Vec3 p = o.position();
            if (!retryAll && (p - a.lastWritten_).sqrLength() <= 1e-6f) return;
            if (!place(a, p, kPlaceExtents)) return;
        } else if (Vec3 p = o.position(); (p - a.lastWritten_).sqrLength() > 1e-6f) {
            // Moved by code. A nudge slides the agent along the mesh and keeps
            // its path; a jump places it anew.
            dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
            float reach = 2.0f * std::max(a.radius, 0.05f);
            float pos[3] = {p.x, p.y, p.z};
            if ((p - a.lastWritten_).sqrLength() < reach * reach && ag->state == DT_CROWDAGENT_STATE_WALKING &&
                ag->corridor.movePosition(pos, query, &filter)) {
                dtVcopy(ag->npos, ag->corridor.getPos());
            } else if (!place(a, p, kPlaceExtents)) {
                return;
            }
        }
        const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
        syncParams(a, *ag);

        if (!a.hasDestination_ || a.stopped_) {
            if (!a.holding_) hold(a);
            return;
        }
        if (a.destinationDirty) {
            walk(a, false);
            return;
        }
        switch (a.standing_) {
            case NavAgent::Standing::No:
                if (a.holding_) walk(a, false);  // resumed
                break;
            case NavAgent::Standing::Arrived:
            case NavAgent::Standing::Gathered: {
                // Pushed away from the point: walk back.
                float slack = std::max(0.25f, a.radius * 0.5f);
                float limit = a.standing_ == NavAgent::Standing::Arrived ? std::max(a.stoppingDistance, kArriveEpsilon)
                                                                         : a.bestRemaining_;
                if (distance(toVec(ag->npos), currentTarget(a)) > limit + slack) walk(a, true);
                else if (!a.holding_) hold(a);
                break;
            }
            case NavAgent::Standing::EndOfPath:
                if (!a.holding_) hold(a);
                break;
        }
    }

    // Speed, acceleration or size changed by code since the crowd last had them.
    void syncParams(NavAgent& a, const dtCrowdAgent& ag) {
        const dtCrowdAgentParams& cur = ag.params;
        if (cur.maxSpeed != std::max(a.speed, 0.0f) || cur.maxAcceleration != std::max(a.acceleration, 0.0f) ||
            cur.radius != std::max(a.radius, 0.05f) || cur.height != std::max(a.height, 0.1f)) {
            dtCrowdAgentParams p = params(a);
            crowd->updateAgentParameters(a.crowdIndex, &p);
        }
    }

    // prepare() on a worker: the same, as long as the agent needs nothing
    // that only the calling thread may touch (crowd slots, the shared mesh
    // query, the log, an object under a parent). False, with nothing
    // changed, when it does.
    bool prepareHere(NavAgent& a) {
        GameObject& o = a.gameObject();
        if (o.parent()) return false;
        if (!a.activeAndEnabled()) return a.crowdIndex < 0;
        if (a.crowdIndex < 0) return !retryAll && (o.position() - a.lastWritten_).sqrLength() <= 1e-6f;
        if ((o.position() - a.lastWritten_).sqrLength() > 1e-6f) return false;
        const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
        bool holdIt = false, walkIt = false;
        if (!a.hasDestination_ || a.stopped_) {
            holdIt = !a.holding_;
        } else if (a.destinationDirty) {
            walkIt = true;
        } else {
            switch (a.standing_) {
                case NavAgent::Standing::No: walkIt = a.holding_; break;
                case NavAgent::Standing::Arrived:
                case NavAgent::Standing::Gathered: {
                    float slack = std::max(0.25f, a.radius * 0.5f);
                    float limit = a.standing_ == NavAgent::Standing::Arrived
                                      ? std::max(a.stoppingDistance, kArriveEpsilon)
                                      : a.bestRemaining_;
                    if (distance(toVec(ag->npos), currentTarget(a)) > limit + slack) return false;  // snaps again
                    holdIt = !a.holding_;
                    break;
                }
                case NavAgent::Standing::EndOfPath: holdIt = !a.holding_; break;
            }
        }
        if (walkIt && !mesh->isValidPolyRef(a.targetRef_)) return false;  // snaps again
        syncParams(a, *ag);
        if (holdIt) hold(a);
        if (walkIt) walk(a, false);
        return true;
    }

    // The distance left along the corners the crowd steers by; beyond the
    // last of them, straight on to the target.
    static float remainingAlong(const dtCrowdAgent& ag, Vec3 target) {
        Vec3 prev = toVec(ag.npos);
        float d = 0;
        for (int i = 0; i < ag.ncorners; ++i) {
            bool last = i == ag.ncorners - 1;
            Vec3 c = toVec(&ag.cornerVerts[i * 3]);
            if (last && (ag.cornerFlags[i] & DT_STRAIGHTPATH_END) && !ag.partial) c = target;
            d += distance(prev, c);
            prev = c;
        }
        if (ag.ncorners == 0 || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) || ag.partial)
            d += distance(prev, target);
        return d;
    }

    // The point is taken: a neighbour bound for (nearly) the same point
    // already stands nearer to it.
    // `inTurn`: the neighbours' standing as one agent after another sees it,
    // though the later ones already had their finish (spread over threads).
    bool jammed(const NavAgent& a, const dtCrowdAgent& ag, bool inTurn = false) const {
        Vec3 target = currentTarget(a);
        float mine = flatDistance(toVec(ag.npos), target);
        for (int i = 0; i < ag.nneis; ++i) {
            const dtCrowdAgent* nb = crowd->getAgent(ag.neis[i].idx);
            const auto* b = static_cast<const NavAgent*>(nb->params.userData);
            if (!b) continue;
            const NavAgent::Standing standing =
                inTurn && b->slot > a.slot ? standingBefore[static_cast<size_t>(b->slot)] : b->standing_;
            if (standing == NavAgent::Standing::No || !b->hasDestination_) continue;
            Vec3 theirs = currentTarget(*b);
            if (flatDistance(theirs, target) > ag.params.radius + nb->params.radius) continue;
            if (flatDistance(toVec(nb->npos), theirs) < mine) return true;
        }
        return false;
    }

    // After the crowd moved: arrival, the object's pose and velocity, one
    // agent after another.
    void finish(NavAgent& a, float dt) {
        if (crowd->getAgent(a.crowdIndex)->state == DT_CROWDAGENT_STATE_INVALID) {
            // The mesh went from under it (an obstacle appeared there).
            if (!place(a, toVec(crowd->getAgent(a.crowdIndex)->npos), kDestinationExtents)) return;
        }
        finishLater(a, finishHere(a, dt, false), dt, false);
    }

    // finish() on a worker (`spread`), for an agent on the mesh whose object
    // has no parent. What must wait for the agents before it (a new path's
    // snap, the look at its neighbours) it leaves to the calling thread.
    Later finishHere(NavAgent& a, float dt, bool spread = true) {
        if (spread) standingBefore[static_cast<size_t>(a.slot)] = a.standing_;
        const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
        Vec3 pos = toVec(ag->npos);
        if (spread && !allFinite(pos)) return Later::Finish;  // the object is removed: the scene's business
        a.gameObject().setPosition(pos);
        a.lastWritten_ = pos;
        if (a.holding_ || !a.hasDestination_) {
            a.velocity_ = {};
            a.remaining_ = a.hasDestination_ ? distance(pos, currentTarget(a)) : 0.0f;
            return Later::Nothing;
        }
        Vec3 target = currentTarget(a);
        a.velocity_ = toVec(ag->vel);
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a.targetRef_ = 0;
            a.destinationDirty = true;
        }
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
            a.remaining_ = distance(pos, target);
            turn(a, dt);
            return Later::Nothing;
        }
        a.remaining_ = remainingAlong(*ag, target);
        const bool atEnd = ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END) &&
                           flatDistance(pos, toVec(ag->cornerVerts)) <= std::max(kArriveEpsilon, a.radius * 0.1f);
        if (a.remaining_ <= std::max(a.stoppingDistance, kArriveEpsilon)) {
            a.standing_ = NavAgent::Standing::Arrived;
            hold(a);
            return Later::Nothing;
        }
        if (atEnd) {
            if (!ag->partial) return Later::WalkOn;
            a.standing_ = NavAgent::Standing::EndOfPath;
            hold(a);
            return Later::Nothing;
        }
        if (a.remaining_ < a.bestRemaining_ - kProgress) {
            a.bestRemaining_ = a.remaining_;
            a.stallTime_ = 0;
        } else if ((a.stallTime_ += dt) > kStallTime) {
            return Later::JamCheck;
        }
        turn(a, dt);
        return Later::Nothing;
    }

    // What finishHere() left, on the calling thread, in slot order.
    // `inTurn`: the agents after this one already had their finish.
    void finishLater(NavAgent& a, Later what, float dt, bool inTurn = true) {
        switch (what) {
            case Later::Nothing:
            case Later::Prepare: return;
            case Later::Finish: finish(a, dt); return;
            case Later::WalkOn: walk(a, true); return;
            case Later::JamCheck:
                if (jammed(a, *crowd->getAgent(a.crowdIndex), inTurn)) {
                    a.standing_ = NavAgent::Standing::Gathered;
                    a.bestRemaining_ = a.remaining_;
                    hold(a);
                } else {
                    turn(a, dt);
                }
                return;
        }
    }

    void prepareAll(JobPool& jobs) {
        const size_t n = agents.size();
        // A new crowd slot could outgrow the crowd, which starts every agent
        // afresh: then the agents go one after another, as that expects.
        if (literalAgentPasses || n > static_cast<size_t>(crowdCapacity)) {
            for (size_t i = 0; i < agents.size() && crowd; ++i) prepare(*agents[i]);
            parentedIn.assign(1, 1);
            return;
        }
        later.assign(n, Later::Nothing);
        parentedIn.assign((n + kAgentGrain - 1) / kAgentGrain, 0);
        jobs.forEach(n, n < spreadFrom ? n : kAgentGrain, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                NavAgent& a = *agents[i];
                if (a.gameObject().parent()) parentedIn[begin / kAgentGrain] = 1;  // one piece when small
                if (!prepareHere(a)) later[i] = Later::Prepare;
            }
        });
        // Only crowd slots and the log tie these to the others: slot order keeps those as they were.
        for (size_t i = 0; i < n && crowd; ++i)
            if (later[i] == Later::Prepare) prepare(*agents[i]);
    }

    void finishAll(JobPool& jobs, float dt) {
        const size_t n = agents.size();
        // An agent the mesh went from under takes a new crowd slot, and one
        // under a parent moves with what moved before it: one after another.
        const bool parented = std::find(parentedIn.begin(), parentedIn.end(), 1) != parentedIn.end();
        if (literalAgentPasses || parented || crowd->invalidAgents() > 0) {
            for (size_t i = 0; i < agents.size(); ++i)
                if (agents[i]->crowdIndex >= 0) finish(*agents[i], dt);
            return;
        }
        later.assign(n, Later::Nothing);
        standingBefore.resize(n);
        jobs.forEach(n, n < spreadFrom ? n : kAgentGrain, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                if (agents[i]->crowdIndex >= 0) later[i] = finishHere(*agents[i], dt);
        });
        for (size_t i = 0; i < n; ++i)
            if (later[i] != Later::Nothing) finishLater(*agents[i], later[i], dt);
    }

    // Yaw toward the heading, at the agent's turning rate.
    static void turn(NavAgent& a, float dt) {
        Vec3 v = a.velocity_;
        if (v.x * v.x + v.z * v.z < 1e-4f) return;
        GameObject& o = a.gameObject();
        // A top-level object's own rotation is its world one, and reading it
        // leaves the position just written unread, so turning it marks
        // nothing below it again.
        Quat r = o.parent() ? o.rotation() : o.localRotation();
        Vec3 f = r * Vec3::forward();
        float current = std::atan2(f.x, f.z) * kRad2Deg;
        float wanted = std::atan2(v.x, v.z) * kRad2Deg;
        float delta = std::remainder(wanted - current, 360.0f);
        float step = std::max(a.angularSpeed, 0.0f) * dt;
        delta = std::clamp(delta, -step, step);
        if (std::fabs(delta) > 1e-4f) o.setRotation(Quat::angleAxis(delta, Vec3::up()) * r);
    }
};

bool NavWorld::literalAgentPasses = false;
bool NavWorld::literalCrowdMoves = false;
size_t NavWorld::spreadFrom = 2048;

NavWorld::NavWorld() : impl_(std::make_unique<Impl>()) {}

NavWorld::~NavWorld() {
    for (NavAgent* a : impl_->agents) {
        a->world = nullptr;
        a->slot = -1;
        a->crowdIndex = -1;
    }
    for (NavObstacle* o : impl_->obstacles) o->world = nullptr;
}

bool NavWorld::baked() const { return impl_->mesh != nullptr; }

int NavWorld::agentsInCrowd() const { return impl_->inCrowd; }

int NavWorld::tileCount() const {
    if (!impl_->mesh) return 0;
    int n = 0;
    const dtNavMesh* m = impl_->mesh;
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t && t->header) ++n;
    return n;
}

bool NavWorld::bake(Scene& scene) {
    Impl& m = *impl_;
    auto started = std::chrono::steady_clock::now();
    dirty_ = false;
    m.freeMesh();
    m.ground = collectGround(scene);
    if (m.ground.empty()) return false;
    m.grid = tileGridFor(m.ground, settings);
    const unsigned tiles = static_cast<unsigned>(m.grid.tilesX * m.grid.tilesZ);
    const int tileBits = ilog2(nextPow2(tiles));
    if (tileBits > 14) {
        log::error("navigation bake: the ground needs {} tiles, more than the mesh can hold; not baked", tiles);
        return false;
    }
    dtNavMeshParams params{};
    std::copy(m.grid.origin, m.grid.origin + 3, params.orig);
    params.tileWidth = m.grid.tileWidth;
    params.tileHeight = m.grid.tileWidth;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    m.mesh = dtAllocNavMesh();
    if (!m.mesh || dtStatusFailed(m.mesh->init(&params))) {
        log::error("navigation bake: the mesh could not be set up");
        m.freeMesh();
        return false;
    }
    m.bakedObstacles = m.currentObstacles(settings);
    // Tiles are built apart on the engine's threads and added in one order,
    // so the mesh is the same whatever the number of threads.
    struct TileData {
        unsigned char* bytes = nullptr;
        int size = 0;
    };
    const int across = m.grid.tilesX;
    std::vector<TileData> built(static_cast<size_t>(m.grid.tilesX * m.grid.tilesZ));
    scene.engine().jobs().forEach(built.size(), 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const int tx = static_cast<int>(i) % across, tz = static_cast<int>(i) / across;
            built[i].bytes = buildTile(m.ground, m.bakedObstacles, settings, m.grid, tx, tz, built[i].size);
        }
    });
    int added = 0;
    for (size_t i = 0; i < built.size(); ++i) {
        if (!built[i].bytes) continue;
        if (dtStatusFailed(m.mesh->addTile(built[i].bytes, built[i].size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(built[i].bytes);
            log::error("navigation bake: tile {},{} could not be added", static_cast<int>(i) % across,
                       static_cast<int>(i) / across);
            continue;
        }
        ++added;
    }
    m.query = dtAllocNavMeshQuery();
    if (added == 0 || !m.query || dtStatusFailed(m.query->init(m.mesh, kQueryNodes))) {
        if (added == 0) log::warning("navigation bake: the ground has no walkable area");
        m.freeMesh();
        return false;
    }
    m.makeCrowd(std::max(kInitialCrowd, static_cast<int>(nextPow2(static_cast<unsigned>(m.agents.size())))));
    for (NavAgent* a : m.agents) {
        a->targetRef_ = 0;  // a polygon of the old mesh may name another one now
        if (a->activeAndEnabled() && m.crowd) m.place(*a, a->gameObject().position(), kPlaceExtents);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::info("navigation mesh baked: {} tiles, {} obstacles, {} ms", added, m.bakedObstacles.size(), ms);
    return true;
}

void NavWorld::update(Scene& scene, float dt) {
    Impl& m = *impl_;
    if (m.obstaclesLookDifferent()) dirty_ = true;
    if (dirty_) {
        dirty_ = false;
        if (!m.mesh) {
            if (!m.obstacles.empty()) bake(scene);
        } else {
            std::vector<NavObstacleShape> now = m.currentObstacles(settings);
            if (now != m.bakedObstacles) {
                // Only tiles under an obstacle that came or went are built again.
                std::vector<const NavObstacleShape*> changed;
                for (const auto& s : now)
                    if (std::find(m.bakedObstacles.begin(), m.bakedObstacles.end(), s) == m.bakedObstacles.end())
                        changed.push_back(&s);
                for (const auto& s : m.bakedObstacles)
                    if (std::find(now.begin(), now.end(), s) == now.end()) changed.push_back(&s);
                std::vector<char> dirtyTile(static_cast<size_t>(m.grid.tilesX * m.grid.tilesZ), 0);
                for (int tz = 0; tz < m.grid.tilesZ; ++tz)
                    for (int tx = 0; tx < m.grid.tilesX; ++tx) {
                        float x0, z0, x1, z1;
                        tileBuildBounds(settings, m.grid, tx, tz, x0, z0, x1, z1);
                        for (const NavObstacleShape* s : changed)
                            if (s->minX <= x1 && s->maxX >= x0 && s->minZ <= z1 && s->maxZ >= z0)
                                dirtyTile[static_cast<size_t>(tz * m.grid.tilesX + tx)] = 1;
                    }
                auto bakedShapes = std::move(now);
                m.bakedObstacles = std::move(bakedShapes);
                for (int tz = 0; tz < m.grid.tilesZ; ++tz)
                    for (int tx = 0; tx < m.grid.tilesX; ++tx)
                        if (dirtyTile[static_cast<size_t>(tz * m.grid.tilesX + tx)]) m.buildTileAt(settings, tx, tz);
                if (m.crowd) m.crowd->meshChanged();
                // Paths may have opened or closed: everyone plans again.
                m.retryAll = true;
                for (NavAgent* a : m.agents)
                    if (a->hasDestination_) {
                        a->destinationDirty = true;
                        a->standing_ = NavAgent::Standing::No;
                    }
            }
        }
    }
    if (!m.crowd) {
        for (NavAgent* a : m.agents) a->velocity_ = {};
        return;
    }
    if (dt <= 0) return;
    JobPool& jobs = scene.engine().jobs();
    m.prepareAll(jobs);
    m.retryAll = false;
    if (!m.crowd) return;
    const auto started = std::chrono::steady_clock::now();
    m.crowd->update(dt, jobs);
    lastCrowdStepMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    m.finishAll(jobs, dt);
}

bool NavWorld::nearestPoint(Vec3 p, Vec3& out, float searchRadius) const {
    float r = std::max(searchRadius, 0.01f);
    const float extents[3] = {r, std::max(r, settings.agentHeight), r};
    dtPolyRef ref;
    return impl_->snap(p, extents, out, ref);
}

bool NavWorld::snapDestination(Vec3 p, Vec3& out, unsigned& ref) const {
    dtPolyRef r = 0;
    bool ok = impl_->snap(p, kDestinationExtents, out, r);
    ref = r;
    return ok;
}

float NavWorld::pathLength(Vec3 from, Vec3 to) const {
    const Impl& m = *impl_;
    Vec3 a, b;
    dtPolyRef ra, rb;
    if (!m.snap(from, kPlaceExtents, a, ra) || !m.snap(to, kPlaceExtents, b, rb)) return -1;
    std::vector<dtPolyRef> path(kMaxPath);
    int n = 0;
    float s[3] = {a.x, a.y, a.z}, e[3] = {b.x, b.y, b.z};
    dtStatus st = m.query->findPath(ra, rb, s, e, &m.filter, path.data(), &n, kMaxPath);
    if (dtStatusFailed(st) || n == 0 || path[static_cast<size_t>(n - 1)] != rb) return -1;
    std::vector<float> pts(kMaxPath * 3);
    int np = 0;
    st = m.query->findStraightPath(s, e, path.data(), n, pts.data(), nullptr, nullptr, &np, kMaxPath);
    if (dtStatusFailed(st) || np == 0) return -1;
    float len = 0;
    for (int i = 1; i < np; ++i) len += dtVdist(&pts[static_cast<size_t>(i - 1) * 3], &pts[static_cast<size_t>(i) * 3]);
    return len;
}

void NavWorld::add(NavAgent* a) {
    Impl& m = *impl_;
    if (!a) return;
    if (a->world == this) {
        if (a->crowdIndex < 0 && m.crowd && a->activeAndEnabled())
            m.place(*a, a->gameObject().position(), kPlaceExtents);
        return;
    }
    if (a->world) a->world->remove(a);
    a->world = this;
    a->slot = static_cast<int>(m.agents.size());
    m.agents.push_back(a);
    a->crowdIndex = -1;
    a->lastWritten_ = a->gameObject().position();
    if (m.crowd) m.place(*a, a->lastWritten_, kPlaceExtents);
}

void NavWorld::remove(NavAgent* a) {
    Impl& m = *impl_;
    if (!a || a->world != this) return;
    if (a->crowdIndex >= 0 && m.crowd) {
        m.crowd->removeAgent(a->crowdIndex);
        --m.inCrowd;
    }
    a->crowdIndex = -1;
    a->velocity_ = {};
    a->holding_ = false;
    size_t slot = static_cast<size_t>(a->slot);
    if (slot < m.agents.size() && m.agents[slot] == a) {
        m.agents[slot] = m.agents.back();
        m.agents[slot]->slot = static_cast<int>(slot);
        m.agents.pop_back();
    }
    a->slot = -1;
    a->world = nullptr;
}

void NavWorld::addObstacle(NavObstacle* o) {
    if (!o || o->world == this) return;
    o->world = this;
    impl_->obstacles.push_back(o);
    impl_->looks.push_back(Impl::look(*o));
    dirty_ = true;
}

void NavWorld::removeObstacle(NavObstacle* o) {
    if (!o || o->world != this) return;
    auto& list = impl_->obstacles;
    if (auto it = std::find(list.begin(), list.end(), o); it != list.end()) {
        impl_->looks.erase(impl_->looks.begin() + (it - list.begin()));
        list.erase(it);
    }
    o->world = nullptr;
    dirty_ = true;
}

}  // namespace bf
