// The world's passes over its agents, spread over the job pool, and the
// crowd's step with its shortcuts leave every agent exactly where the
// literal one-after-another passes and the crowd moving every agent along
// the mesh leave it, on one thread or four: a crowd that gathers at one
// point, chases targets that drift, walks round walls, is stopped, sped up,
// moved by code, switched off and on, and has an obstacle appear under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "tests/support/world.h"

namespace {

using bf::GameObject;
using bf::NavAgent;
using bf::Vec3;

constexpr float kDt = 0.02f;
constexpr int kFrames = 900;

struct CrowdRun {
    std::vector<uint64_t> hashes;
    int gatheredFrames = 0, arrivedFrames = 0, endOfPathFrames = 0;
};

void mix(uint64_t& h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
}

CrowdRun crowdRun(bool literal, int threads) {
    // A few hundred agents: spread them over the threads all the same.
    struct Switch {
        size_t spreadFrom = bf::NavWorld::spreadFrom;
        explicit Switch(bool on) {
            bf::NavWorld::literalAgentPasses = on;
            bf::NavWorld::literalCrowdMoves = on;
            bf::NavWorld::spreadFrom = 0;
        }
        ~Switch() {
            bf::NavWorld::literalAgentPasses = false;
            bf::NavWorld::literalCrowdMoves = false;
            bf::NavWorld::spreadFrom = spreadFrom;
        }
    } passes(literal);
    bf::EngineConfig config;
    config.threads = threads;
    bf::test::World w(config);
    GameObject* g = w.object("Battle ground");
    auto* ground = g->add<bf::GroundCollider>();
    ground->size = {60, 60};
    ground->cells = 20;
    w.wake(g);
    for (float x : {-14.0f, 14.0f}) {
        GameObject* o = w.object("Wall", {x, 0, 0});
        o->add<bf::NavObstacle>()->size = {20, 2, 1};
        w.wake(o);
    }
    // A walled yard: a point inside is out of reach, agents sent there stop
    // at the end of the path that comes nearest.
    for (auto [at, size] : {std::pair{Vec3{20, 0, -17}, Vec3{7, 2, 1}}, {Vec3{20, 0, -23}, Vec3{7, 2, 1}},
                            {Vec3{17, 0, -20}, Vec3{1, 2, 7}}, {Vec3{23, 0, -20}, Vec3{1, 2, 7}}}) {
        GameObject* o = w.object("Yard wall", at);
        o->add<bf::NavObstacle>()->size = size;
        w.wake(o);
    }
    // Switched on later, on top of some agents.
    GameObject* late = w.object("Late wall", {0, 0, 12});
    late->add<bf::NavObstacle>()->size = {6, 2, 2};
    w.wake(late);
    late->setActive(false);
    if (!w.scene().nav().bake(w.scene())) return {};

    std::vector<NavAgent*> agents;
    for (int i = 0; i < 240; ++i) {
        const int col = i % 24, row = i / 24;
        GameObject* o = w.object("Soldier", {-23.0f + 2.0f * col, 0, (row < 5 ? -20.0f : 10.0f) + 1.6f * (row % 5)});
        auto* a = o->add<NavAgent>();
        a->stoppingDistance = (i % 3 == 0) ? 2.0f : 0.0f;
        a->radius = (i % 7 == 0) ? 0.6f : 0.45f;
        w.wake(o);
        agents.push_back(a);
    }
    w.step(1, kDt);

    CrowdRun r;
    for (int f = 0; f < kFrames; ++f) {
        const float t = static_cast<float>(f) * kDt;
        for (size_t i = 0; i < agents.size(); ++i) {
            NavAgent* a = agents[i];
            if (!a->activeAndEnabled()) continue;
            if (i < 100) {
                if (f == 0) a->setDestination({0, 0, 20});  // all to one point, through the gap
            } else if (i < 130) {
                if (f == 0) a->setDestination({20, 0, -20});  // into the yard
            } else if (i < 170) {
                // Chasing points that wander, set every frame.
                const float phase = static_cast<float>(i) * 0.37f;
                a->setDestination({12.0f * std::sin(0.3f * t + phase), 0, -12.0f + 4.0f * std::cos(0.5f * t + phase)});
            } else if (f % 150 == 0) {
                a->setDestination({(i % 2 ? 20.0f : -20.0f), 0, (f / 150) % 2 ? 20.0f : -20.0f});
            }
        }
        if (f % 40 == 10) agents[static_cast<size_t>(f / 40 % 240)]->stop();
        if (f % 40 == 30) agents[static_cast<size_t>(f / 40 % 240)]->resume();
        if (f == 200) agents[3]->speed = 6.0f;
        if (f == 250) agents[120]->radius = 0.8f;
        if (f == 300) agents[150]->gameObject().setPosition(agents[150]->gameObject().position() + Vec3{0.4f, 0, 0});
        if (f == 320) agents[180]->warp({-20, 0, 20});
        if (f == 350) agents[60]->setEnabled(false);
        if (f == 420) agents[60]->setEnabled(true);
        if (f == 380) agents[200]->gameObject().setActive(false);
        if (f == 460) agents[200]->gameObject().setActive(true);
        if (f == 500) late->setActive(true);
        if (f == 700) late->setActive(false);
        w.step(1, kDt);

        uint64_t h = 1469598103934665603ull;
        int gathered = 0, arrived = 0, endOfPath = 0;
        for (NavAgent* a : agents) {
            const GameObject& o = a->gameObject();
            const Vec3 p = o.position(), v = a->velocity();
            const bf::Quat q = o.rotation();
            const float rem = a->remainingDistance();
            mix(h, &p, sizeof p);
            mix(h, &v, sizeof v);
            mix(h, &q, sizeof q);
            mix(h, &rem, sizeof rem);
            mix(h, &a->standing_, sizeof a->standing_);
            gathered += a->standing_ == NavAgent::Standing::Gathered;
            arrived += a->standing_ == NavAgent::Standing::Arrived;
            endOfPath += a->standing_ == NavAgent::Standing::EndOfPath;
        }
        r.hashes.push_back(h);
        r.gatheredFrames += gathered > 0;
        r.arrivedFrames += arrived > 0;
        r.endOfPathFrames += endOfPath > 0;
    }
    return r;
}

int firstDifference(const CrowdRun& a, const CrowdRun& b) {
    for (size_t i = 0; i < a.hashes.size() && i < b.hashes.size(); ++i)
        if (a.hashes[i] != b.hashes[i]) return static_cast<int>(i);
    return a.hashes.size() == b.hashes.size() ? -1 : static_cast<int>(std::min(a.hashes.size(), b.hashes.size()));
}

TEST(NavPasses, SpreadOverThreadsTheyMatchTheLiteralPassesEveryFrame) {
    const CrowdRun literal = crowdRun(true, 1);
    ASSERT_EQ(literal.hashes.size(), static_cast<size_t>(kFrames));
    // The crowd went through the cases that depend on other agents' turns.
    EXPECT_GT(literal.gatheredFrames, 50);
    EXPECT_GT(literal.arrivedFrames, 50);
    EXPECT_GT(literal.endOfPathFrames, 50);
    EXPECT_NE(literal.hashes[kFrames / 2], literal.hashes[kFrames / 2 + 1]);

    EXPECT_EQ(firstDifference(literal, crowdRun(false, 1)), -1) << "one thread";
    EXPECT_EQ(firstDifference(literal, crowdRun(false, 4)), -1) << "four threads";
}

}  // namespace
