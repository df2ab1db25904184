/*
 * Drives navigation agents through a stepped world and checks where they end up: round walls, at
 * their stopping distance, in crowds, behind moving targets and over a mesh that changes. The
 * fixture owns the world and builds ground, walls and agents in it. A test usually lays the
 * ground, bakes, adds agents, steps once so that they join the crowd, and only then sets
 * destinations. Most waiting goes through one stepping loop that takes a condition and an optional
 * probe run before each step. Distances are measured over the ground, without height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "tests/support/world.h"

namespace {

using bf::GameObject;
using bf::NavAgent;
using bf::Quat;
using bf::Vec2;
using bf::Vec3;

// Leaves out y, so relief and the height at which an agent stands don't count.
float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    // Both getters go through the current world on each call. A reference kept from before fresh()
    // would point into a destroyed world.
    bf::Scene& scene() { return world().scene(); }
    bf::NavWorld& nav() { return world().scene().nav(); }

    // Only places and wakes the collider. There is nothing to walk on until the mesh is baked.
    GameObject* ground(Vec2 size = {40, 40}, int cells = 20, Vec3 at = {}, float yaw = 0, float relief = 0) {
        GameObject* g = world().object("Battle ground", at);
        g->setRotation(Quat::euler(0, yaw, 0));
        auto* c = g->add<bf::GroundCollider>();
        c->size = size;
        c->cells = cells;
        c->relief = relief;
        world().wake(g);
        return g;
    }
    // The size is the full extent, so {12, 2, 1} reaches 6 m to either side of its centre. Walls
    // made before bake() are cut out by it; those made later take effect in the next step.
    GameObject* wall(Vec3 at, Vec3 size, float yaw = 0) {
        GameObject* o = world().object("Wall", at);
        o->setRotation(Quat::euler(0, yaw, 0));
        o->add<bf::NavObstacle>()->size = size;
        world().wake(o);
        return o;
    }
    NavAgent* agent(Vec3 at, float stopping = 0, GameObject* parent = nullptr) {
        GameObject* o = world().object("Soldier", at);
        // Keeps the world position when parented, so `at` means the same with or without a parent.
        if (parent) o->setParent(parent, true);
        auto* a = o->add<NavAgent>();
        a->stoppingDistance = stopping;
        world().wake(o);
        return a;
    }
    // A fatal assertion can only stand in a function that returns void, so this helper hands back
    // no result.
    void bake() { ASSERT_TRUE(nav().bake(scene())); }
    // Steps until `done` holds (true) or the time runs out (false).
    bool runUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& perFrame = {}) {
        // The probe runs before the step and sees the state the last frame left. The condition is
        // asked only after a step, so it can't hold on the state before the first one.
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (perFrame) perFrame();
            world().step(1, kDt);
            if (done()) return true;
        }
        return false;
    }
    // A speed below 1e-5 counts as standing, since the limit is on the squared length.
    static bool standing(const NavAgent* a) { return a->velocity().sqrLength() < 1e-10f; }

    bf::test::World& world() { return *world_; }
    // A new world for the next case of a table (the old one goes first).
    void fresh() {
        // Assigning the new world directly would construct it while the old one still lived. All
        // object and agent pointers from the old world are dead after this.
        world_.reset();
        world_ = std::make_unique<bf::test::World>();
    }

    std::unique_ptr<bf::test::World> world_ = std::make_unique<bf::test::World>();
};

// The agent's path around a wall: longer than the straight line, clear of
// the wall by about its radius, facing where it goes.
TEST_F(NavTest, WalksAroundAWallToAPointBehindIt) {
    for (float yaw : {0.0f, 30.0f}) {
        SCOPED_TRACE("wall turned " + std::to_string(yaw));
        fresh();
        ground();
        GameObject* w = wall({0, 0, 0}, {12, 2, 1}, yaw);
        bake();
        const Vec3 from{0, 0, -6}, to{0, 0, 6};
        // The straight line is 12 m and the way round an end of the unturned wall about 17 m. The
        // limit only has to tell a detour from a path through the wall.
        EXPECT_GT(nav().pathLength(from, to), 12.5f);
        NavAgent* a = agent(from);
        world().step();
        ASSERT_TRUE(a->setDestination(to));

        float walked = 0, closest = 1e9f;
        int moving = 0, facing = 0;
        Vec3 last = a->gameObject().position();
        // Undoing the wall's turn puts the agent into the wall's own axes, so one distance formula
        // serves both angles.
        const Quat inv = w->rotation().inverse();
        bool arrived = runUntil([&] { return standing(a) && flat(a->gameObject().position(), to) < 0.2f; }, 20.0f,
                                [&] {
                                    Vec3 p = a->gameObject().position();
                                    walked += flat(p, last);
                                    last = p;
                                    Vec3 local = inv * (p - w->position());
                                    // Distance from the wall box's outline, in its own axes.
                                    float dx = std::max(std::fabs(local.x) - 6.0f, 0.0f);
                                    float dz = std::max(std::fabs(local.z) - 0.5f, 0.0f);
                                    // Inside the box both parts are 0, so walking into the wall
                                    // would bring this to 0. At local (7, 0.2) they are 1 and 0, a
                                    // distance of 1.
                                    closest = std::min(closest, std::hypot(dx, dz));
                                    Vec3 v = a->velocity();
                                    // Slower than this, the direction of the velocity says little
                                    // about where the agent is heading.
                                    if (std::hypot(v.x, v.z) > 1.0f) {
                                        ++moving;
                                        Vec3 f = a->gameObject().forward();
                                        // The dot product divided by the speed is the cosine of
                                        // the angle between facing and movement. 0.9 allows about
                                        // 26 degrees.
                                        if ((f.x * v.x + f.z * v.z) / std::hypot(v.x, v.z) > 0.9f) ++facing;
                                    }
                                });
        ASSERT_TRUE(arrived) << "at " << a->gameObject().position().x << ", " << a->gameObject().position().z;
        EXPECT_GT(walked, 13.0f);
        EXPECT_GT(closest, 0.35f) << "came within the agent's radius of the wall";
        // A fifth of the moving frames may be spent turning. The comparison is strict, so it also
        // fails if the agent never moved fast enough to be counted.
        EXPECT_GT(facing, moving * 8 / 10);
    }
}

// One row of the stopping test: the distance to stop at, and whether the agent hangs under another
// object.
struct StopCase {
    float stopping;
    bool parented;
};

TEST_F(NavTest, StandsStillWithinItsStoppingDistance) {
    for (StopCase c : {StopCase{0, false}, StopCase{1.0f, false}, StopCase{3.0f, false}, StopCase{1.0f, true}}) {
        SCOPED_TRACE("stopping " + std::to_string(c.stopping) + (c.parented ? " under a parent" : ""));
        fresh();
        ground();
        bake();
        GameObject* parent = nullptr;
        if (c.parented) {
            // The parent is shifted and turned a quarter, so mixing up local and world positions
            // would send the agent visibly astray.
            parent = world().object("Army", {3, 0, 2});
            parent->setRotation(Quat::euler(0, 90, 0));
            world().wake(parent);
        }
        NavAgent* a = agent({-8, 0, 0}, c.stopping, parent);
        const Vec3 to{8, 0, 0};
        world().step();
        ASSERT_TRUE(a->setDestination(to));
        // This wait relies on the first step giving the agent some speed. Otherwise it would count
        // as standing at its starting point and the distance check below would fail.
        ASSERT_TRUE(runUntil([&] { return standing(a); }, 15.0f));
        const float step = a->speed * kDt;
        float d = flat(a->gameObject().position(), to);
        // Stopping distance 0 still allows 0.06 m, while 1 allows 1.01.
        EXPECT_LE(d, std::max(c.stopping, 0.05f) + 0.01f);
        // The agent may come to rest up to two frames of walking inside its distance. For a
        // stopping distance of 0 the bound is negative and has no effect.
        EXPECT_GE(d, c.stopping - 2 * step) << "ran past the stopping distance";
        EXPECT_LE(a->remainingDistance(), c.stopping + 0.05f);
        Vec3 held = a->gameObject().position();
        // One more second, to catch an agent that stops and then creeps or is pulled back.
        world().step(50, kDt);
        EXPECT_LT(flat(a->gameObject().position(), held), 1e-3f);
        EXPECT_TRUE(standing(a));
    }
}

TEST_F(NavTest, StopHoldsTheAgentAndResumeWalksOn) {
    ground();
    bake();
    NavAgent* a = agent({-10, 0, 0});
    world().step();
    const Vec3 to{10, 0, 0};
    ASSERT_TRUE(a->setDestination(to));
    world().step(50, kDt);
    // Makes sure that it really was walking, or the stop below would prove nothing.
    ASSERT_GT(a->velocity().length(), 1.0f);
    a->stop();
    world().step();
    Vec3 held = a->gameObject().position();
    EXPECT_TRUE(standing(a));
    // Chasing units keep setting the destination while stopped.
    for (int i = 0; i < 50; ++i) {
        // A new destination must not cancel the stop. Only resume() does that.
        a->setDestination(to);
        world().step(1, kDt);
    }
    EXPECT_LT(flat(a->gameObject().position(), held), 1e-3f);
    EXPECT_TRUE(standing(a));
    // No destination is set after this, so the agent has to walk on to the one given while it was
    // stopped.
    a->resume();
    world().step(10, kDt);
    EXPECT_GT(flat(a->gameObject().position(), held), 0.1f);
    EXPECT_TRUE(runUntil([&] { return standing(a); }, 15.0f));
    EXPECT_LT(flat(a->gameObject().position(), to), 0.1f);
}

TEST_F(NavTest, AgentsSentToTheSamePointKeepApartAndComeToRest) {
    ground();
    bake();
    std::vector<NavAgent*> agents;
    // Two rows of three, 1.5 m apart within a row and 6 m between the rows, so no pair starts
    // closer than the limit checked below.
    for (int i = 0; i < 6; ++i) agents.push_back(agent({-8.0f + static_cast<float>(i % 3) * 1.5f, 0, -3.0f + static_cast<float>(i / 3) * 6.0f}));
    world().step();
    const Vec3 to{6, 0, 0};
    for (NavAgent* a : agents) ASSERT_TRUE(a->setDestination(to));
    float closest = 1e9f;
    // All have to stand in the same frame. One that has stopped and is pushed again counts as
    // moving.
    auto allStanding = [&] { return std::all_of(agents.begin(), agents.end(), [](NavAgent* a) { return standing(a); }); };
    bool rest = runUntil(allStanding, 20.0f, [&] {
        for (size_t i = 0; i < agents.size(); ++i)
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, flat(agents[i]->gameObject().position(), agents[j]->gameObject().position()));
    });
    EXPECT_TRUE(rest) << "agents kept jostling at the point";
    // Two radii make 1 m, so neighbours may press into each other by up to 0.2 m.
    EXPECT_GT(closest, 0.8f) << "two agents of radius 0.5 overlapped";
    // Gathered round the point, not stuck far off.
    for (NavAgent* a : agents) EXPECT_LT(flat(a->gameObject().position(), to), 3.0f);
}

// Two squads cross head-on through a 6 m gap between two walls: in the
// squeeze no agent walks through another or into a wall, and both squads
// get through to the far side.
TEST_F(NavTest, SquadsCrossingInAGapKeepOffEachOtherAndTheWalls) {
    ground();
    wall({-11, 0, 0}, {16, 2, 1});
    wall({11, 0, 0}, {16, 2, 1});
    bake();
    std::vector<NavAgent*> agents;
    std::vector<Vec3> goals;
    for (int i = 0; i < 32; ++i) {
        // Even numbers start on the negative side and odd ones on the positive. Each squad is four
        // columns wide and four rows deep, from 6 to 10.8 m off the middle, and each goal is the
        // start mirrored across the gap.
        const float side = i % 2 ? 1.0f : -1.0f;
        const int k = i / 2;
        const float x = -3.0f + static_cast<float>(k % 4) * 2.0f, z = side * (6.0f + static_cast<float>(k / 4) * 1.6f);
        agents.push_back(agent({x, 0, z}));
        goals.push_back({x, 0, -z});
    }
    world().step();
    for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->setDestination(goals[i]));
    // intoWall keeps the deepest entry, measured to the nearer of the long face and the inner end.
    // At x = 4, z = 0.2 that is min(0.3, 1) = 0.3. It is written only for a point inside a wall,
    // so the exact comparison with 0 works.
    float closest = 1e9f, intoWall = 0;
    auto across = [&] {
        // The product is negative while an agent is still on its starting side: from z = -6 to a
        // goal at 6 it begins at -36. Being across also takes 3 m of clearance from the middle.
        for (size_t i = 0; i < agents.size(); ++i)
            if (agents[i]->gameObject().position().z * goals[i].z < 0 ||
                std::fabs(agents[i]->gameObject().position().z) < 3.0f)
                return false;
        return true;
    };
    bool crossed = runUntil(across, 40.0f, [&] {
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vec3 p = agents[i]->gameObject().position();
            // Each wall spans 3 to 19 m from the middle, 0.5 m either side of z = 0.
            if (std::fabs(p.z) < 0.5f && std::fabs(p.x) > 3.0f)
                intoWall = std::max(intoWall, std::min(0.5f - std::fabs(p.z), std::fabs(p.x) - 3.0f));
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, flat(p, agents[j]->gameObject().position()));
        }
    });
    EXPECT_TRUE(crossed) << "the squads jammed in the gap";
    EXPECT_EQ(intoWall, 0.0f) << "an agent stood inside a wall";
    // Looser than on open ground, because head-on traffic in the gap squeezes the agents harder.
    EXPECT_GT(closest, 0.5f) << "two agents of radius 0.5 walked through each other";
}

// A unit chasing a walking enemy sets the destination every frame.
TEST_F(NavTest, ChasesAMovingTargetAndKeepsUpWithinStoppingDistance) {
    ground();
    bake();
    NavAgent* a = agent({-12, 0, -5}, 1.5f);
    world().step();
    Vec3 target{-5, 0, 5};
    float worst = 0;
    int frame = 0;
    // The condition never holds, so the chase runs its full 12 s and the result is of no interest.
    runUntil([] { return false; }, 12.0f, [&] {
        target.x += 1.2f * kDt;  // slower than the agent
        ASSERT_TRUE(a->setDestination(target));
        // The first 300 frames, 6 s, are left out so that the agent can catch up before its
        // distance is judged.
        if (++frame > 300) worst = std::max(worst, flat(a->gameObject().position(), target));
    });
    // The 0.6 m on top of the stopping distance leaves room for the agent to notice the gap and
    // speed up again.
    EXPECT_LT(worst, 1.5f + 0.6f) << "fell behind the target";
    EXPECT_GT(flat(a->gameObject().position(), target), 1.0f) << "walked into the target";
}

TEST_F(NavTest, RemovingAnObstacleRebakesAndOpensAPath) {
    ground();
    GameObject* w = wall({0, 0, 0}, {50, 2, 1});  // across the whole ground
    bake();
    const Vec3 from{0, 0, -8}, to{0, 0, 8};
    // A negative length means that there is no path. The wall is 50 m wide on 40 m of ground, so
    // it leaves no way round.
    EXPECT_LT(nav().pathLength(from, to), 0);
    NavAgent* a = agent(from);
    world().step();
    // Accepted although the goal can't be reached: the agent goes as near as it can.
    ASSERT_TRUE(a->setDestination(to));
    // It walks to the wall and stands there rather than jittering.
    ASSERT_TRUE(runUntil([&] { return standing(a) && a->gameObject().position().z > -2; }, 10.0f));
    // The wall's near face is at z = -0.5, so the agent must have stayed in front of it.
    EXPECT_LT(a->gameObject().position().z, -0.5f);

    scene().remove(w);  // gone at the end of this frame, re-baked in the next
    world().step(2, kDt);
    // With the wall gone the path is the straight line from z = -8 to 8.
    EXPECT_NEAR(nav().pathLength(from, to), 16.0f, 0.5f);
    EXPECT_TRUE(runUntil([&] { return standing(a) && flat(a->gameObject().position(), to) < 0.2f; }, 10.0f));

    // A new obstacle closes it again: the agent's mesh changes under it.
    GameObject* again = wall({0, 0, 0}, {50, 2, 1});
    world().step();
    // The agent has to be back in the crowd after the mesh was baked anew, without being added
    // again by the test.
    EXPECT_EQ(nav().agentsInCrowd(), 1);
    EXPECT_LT(nav().pathLength(from, to), 0);
    // Both points lie beyond the wall, so this half of the ground must still be connected.
    EXPECT_GT(nav().pathLength(to, {5, 0, 3}), 0);
    // Switched off with its object, or moved aside by code, it opens the way.
    again->setActive(false);
    world().step();
    EXPECT_GT(nav().pathLength(from, to), 0);
    again->setActive(true);
    world().step();
    EXPECT_LT(nav().pathLength(from, to), 0);
    // The ground ends at z = 20, so at 30 the wall no longer touches it.
    again->setPosition({0, 0, 30});
    world().step();
    EXPECT_NEAR(nav().pathLength(from, to), 16.0f, 0.5f);
}

TEST_F(NavTest, AgentsLeaveTheCrowdWhenSwitchedOffOrRemoved) {
    ground();
    bake();
    NavAgent* a = agent({-5, 0, 0});
    NavAgent* b = agent({5, 0, 0});
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 2);
    ASSERT_TRUE(a->setDestination({-5, 0, 10}));
    world().step(10, kDt);

    a->setEnabled(false);
    // Switching the component off takes the agent out at once, with no step between.
    EXPECT_EQ(nav().agentsInCrowd(), 1);
    Vec3 held = a->gameObject().position();
    world().step(20, kDt);
    // Compared exactly: nothing may write the position of an agent that is out of the crowd.
    EXPECT_EQ(a->gameObject().position(), held);
    a->setEnabled(true);
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 2);
    // The destination outlives the time switched off, as it isn't set again here.
    EXPECT_TRUE(runUntil([&] { return flat(a->gameObject().position(), {-5, 0, 10}) < 0.2f; }, 10.0f));

    b->gameObject().setActive(false);
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 1);
    b->gameObject().setActive(true);
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 2);
    scene().remove(&b->gameObject());
    // The removal happens at the end of the frame, so the count is read only after a step.
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 1);
}

TEST_F(NavTest, FollowsItsObjectWhenCodeMovesIt) {
    ground();
    bake();
    NavAgent* a = agent({-10, 0, -10});
    world().step();
    const Vec3 to{10, 0, 10};
    ASSERT_TRUE(a->setDestination(to));
    world().step(20, kDt);
    // A teleport far along, then a warp back off to one side.
    a->gameObject().setPosition({8, 0, -8});
    world().step();
    // The margin covers the walking done in the step that picks up the move.
    EXPECT_LT(flat(a->gameObject().position(), {8, 0, -8}), 0.2f);
    a->warp({-8, 0, 8});
    world().step();
    EXPECT_LT(flat(a->gameObject().position(), {-8, 0, 8}), 0.2f);
    // Neither move cancels the destination: the agent finds a new way from wherever it was put.
    EXPECT_TRUE(runUntil([&] { return standing(a) && flat(a->gameObject().position(), to) < 0.2f; }, 15.0f));
}

// The mesh lies where the ground is in the world, relief included.
TEST_F(NavTest, BakesTheGroundWhereItsObjectPutsIt) {
    GameObject* g = ground({30, 20}, 30, {100, 5, 0}, 90, 0.8f);
    bake();
    Vec3 p;
    // The ground is centred 100 m away, so a mesh baked in the collider's own axes would wrongly
    // be found here.
    EXPECT_FALSE(nav().nearestPoint({0, 0, 0}, p));
    // Turned by 90 degrees: 20 wide along x, 30 deep along z.
    ASSERT_TRUE(nav().nearestPoint({100, 5, 12}, p));
    // z = 12 is beyond the 10 m half depth of the unturned ground, so this holds only if the turn
    // was applied.
    EXPECT_NEAR(p.z, 12, 0.1f);
    // The edge is at z = 15, 5 m away and outside the 2 m search.
    EXPECT_FALSE(nav().nearestPoint({100, 5, 20}, p, 2.0f));
    ASSERT_TRUE(nav().nearestPoint({108, 5, -3}, p));
    auto* c = g->get<bf::GroundCollider>();
    // heightAt works in the collider's own axes, so the point is moved and turned back first. The
    // 5 m added below is the object's own height.
    Vec3 local = g->rotation().inverse() * (p - g->position());
    EXPECT_NEAR(p.y, 5 + c->heightAt(local.x, local.z), 0.25f);
}

TEST_F(NavTest, BadCasesAreLoggedOnceAndTheAgentStandsStill) {
    NavAgent* early = agent({0, 0, 0});
    world().step();
    EXPECT_FALSE(early->setDestination({1, 0, 1})) << "no mesh yet";
    EXPECT_FALSE(nav().baked());

    ground({20, 20}, 10);
    bake();
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 1) << "an agent made before the bake joins it";
    // A point far off the mesh and one that isn't a number are both refused, and the next call
    // shows that the agent still takes a good one.
    EXPECT_FALSE(early->setDestination({200, 0, 0}));
    EXPECT_FALSE(early->setDestination({NAN, 0, 0}));
    EXPECT_TRUE(early->setDestination({5, 0, 5}));

    // Drops earlier messages, so that only those about the stray agent are counted.
    bf::log::clearCapture();
    NavAgent* lost = agent({0, 0, 50});
    // Thirty frames off the mesh: a message per frame would show up as thirty lines instead of
    // one.
    world().step(30, kDt);
    EXPECT_EQ(nav().agentsInCrowd(), 1);
    EXPECT_TRUE(standing(lost));
    EXPECT_EQ(lost->gameObject().position(), Vec3(0, 0, 50));
    size_t lines = std::count_if(bf::log::captured().begin(), bf::log::captured().end(),
                                 [](const std::string& l) { return l.find("off the navigation mesh") != std::string::npos; });
    EXPECT_EQ(lines, 1u);
    // Put on the ground by code, it joins.
    lost->gameObject().setPosition({2, 0, -2});
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 2);
}

TEST_F(NavTest, SceneFilesBakeAndFillTheAgentFields) {
    const char* json = R"({"objects": [
        {"name": "Battle ground", "components": [{"type": "GroundCollider", "size": [30, 30], "cells": 10}]},
        {"name": "Castle", "position": [0, 0, 8], "components": [{"type": "NavObstacle", "size": [6, 4, 6]}]},
        {"name": "Knight", "position": [0, 0, -8], "components": [
            {"type": "NavAgent", "speed": 5, "acceleration": 20, "angularSpeed": 720, "stoppingDistance": 1.5,
             "radius": 0.4, "height": 1.8}]}]})";
    // There is no bake() call here: loading the scene has to leave a baked mesh behind.
    bf::LoadResult r = bf::loadSceneText(scene(), json, "nav.json");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(nav().baked());
    auto* a = scene().find("Knight")->get<NavAgent>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 5);
    EXPECT_EQ(a->stoppingDistance, 1.5f);
    EXPECT_EQ(a->radius, 0.4f);
    // The castle's centre is cut out, but a march on it still has a goal.
    Vec3 p;
    // The castle covers z from 5 to 11 and x from -3 to 3, so the nearest ground is at least 3 m
    // from its centre and a 1 m search finds none.
    EXPECT_FALSE(nav().nearestPoint({0, 0, 8}, p, 1.0f));
    world().step();
    EXPECT_TRUE(a->setDestination({0, 0, 8}));
    EXPECT_TRUE(runUntil([&] { return standing(a); }, 10.0f));
    // It stops its stopping distance short of the ground nearest the centre.
    ASSERT_TRUE(nav().nearestPoint({0, 0, 8}, p, 12.0f));
    // The nearest ground is on the near side, in front of the face at z = 5, where the knight
    // comes from.
    EXPECT_LT(p.z, 5.0f);
    EXPECT_NEAR(flat(a->gameObject().position(), p), 1.5f, 0.15f);
}

TEST_F(NavTest, TheCrowdGrowsPastFourThousandAgents) {
    ground({100, 100}, 20);
    bake();
    // Rows of 65 at 1.4 m reach from -45 to 44.6 both ways, which fits the 100 m ground and leaves
    // space between neighbours. All of them join in the single step that follows.
    for (int i = 0; i < 4200; ++i) agent({-45.0f + static_cast<float>(i % 65) * 1.4f, 0, -45.0f + static_cast<float>(i / 65) * 1.4f});
    world().step();
    EXPECT_EQ(nav().agentsInCrowd(), 4200);
}

}  // namespace
