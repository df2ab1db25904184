#pragma once
// A navigation agent: walks its object over the navigation mesh toward a
// destination, around obstacles and apart from other agents, and stands
// still once within its stopping distance.
#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"

namespace bf {

class NavWorld;

class NavAgent : public Behaviour {
    BF_BEHAVIOUR(NavAgent)
public:
    ~NavAgent() override;
    void fields(Fields& f) override;
    void start() override;
    void onDestroy() override;
    void onEnableChanged(bool on) override;

    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 360.0f;  // degrees per second the object turns toward its heading
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;

    // False when the point is off the mesh.
    bool setDestination(Vec3 p);
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    void stop() { stopped_ = true; }
    void resume() { stopped_ = false; }
    bool isStopped() const { return stopped_; }
    Vec3 velocity() const { return velocity_; }
    // Distance left along the path to the destination, as of the last
    // navigation step (0 without one).
    float remainingDistance() const;
    // Puts the agent at p at once (snapped to the mesh).
    void warp(Vec3 p);
    bool onMesh() const { return crowdIndex >= 0; }

    // Engine side.
    int crowdIndex = -1;
    NavWorld* world = nullptr;
    Vec3 destination_;
    Vec3 velocity_;
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool destinationDirty = false;
    // Why a walking agent stands: at its stopping distance, packed against
    // others that reached the same point, or at the end of a path that cannot
    // reach the destination.
    enum class Standing : unsigned char { No, Arrived, Gathered, EndOfPath };
    Standing standing_ = Standing::No;
    bool holding_ = false;        // the crowd holds the agent still
    int slot = -1;                // place in the world's agent list
    unsigned targetRef_ = 0;      // mesh polygon of plannedTarget_
    Vec3 plannedFrom_;            // destination when its path was last asked for
    Vec3 plannedTarget_;          // that destination snapped onto the mesh
    Vec3 lastWritten_;            // where the world last put the object
    float remaining_ = 0;
    float bestRemaining_ = 0;     // closest so far, to tell a jammed agent
    float stallTime_ = 0;
};

// A box cut out of the navigation mesh (walls, castles). Size in the
// object's own axes, centred on its position plus `center`.
class NavObstacle : public Behaviour {
    BF_BEHAVIOUR(NavObstacle)
public:
    void fields(Fields& f) override;
    void awake() override;
    void onDestroy() override;
    void onEnableChanged(bool on) override;
    Vec3 size{1, 1, 1};
    Vec3 center;

    NavWorld* world = nullptr;  // engine side
};

}  // namespace bf
