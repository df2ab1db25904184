// A line of archers from the real templates facing an enemy group from the
// wave templates: one arrow per attack cycle, each landing near the enemy it
// was aimed at, and every arrow gone within its 5 seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "battle/archer.h"
#include "battle/arrow.h"
#include "battle/bullet_hit.h"
#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

class ArcherLine : public BattleTest {
protected:
    struct Flight {
        ObjectRef arrow;
        ObjectRef owner;
        Vec3 target;       // the owner's target when the arrow appeared
        Vec3 last;         // where it was when last seen
        float launchY = 0, peakY = 0;
        double spawnedAt = 0;
        double goneAt = -1;
        bool stuck = false;  // ended as a child of an enemy
    };
    struct Bowman {
        GameObject* troop;
        int cycles = 0;          // attack cycles that reached mark 0.95
        int lastCycle = -1;
    };

    std::vector<Bowman> archers;
    std::vector<Flight> flights;

    // Notes new arrows, arrows that went, and each archer's attack cycles.
    void watch() {
        double now = engine().time().time;
        for (Flight& f : flights) {
            if (f.goneAt >= 0) continue;
            if (GameObject* a = f.arrow.get()) {
                f.last = a->position();
                f.peakY = std::max(f.peakY, f.last.y);
                f.stuck = a->parent() && a->parent()->compareTag("Enemy");
            } else {
                f.goneAt = now;
            }
        }
        for (GameObject* o : scene().allObjects()) {
            auto* arrow = o->get<Arrow>();
            if (!arrow || o->removing()) continue;
            bool known = false;
            for (const Flight& f : flights) known = known || f.arrow == o;
            if (known) continue;
            Flight f;
            f.arrow = o;
            f.owner = arrow->arrowOwner;
            GameObject* target = unit(f.owner.get())->currentTarget.get();
            EXPECT_NE(target, nullptr);
            f.target = target ? target->position() : Vec3{};
            f.last = o->position();
            f.launchY = f.peakY = f.last.y;
            f.spawnedAt = now;
            flights.push_back(f);
        }
        for (Bowman& b : archers) {
            auto* anim = b.troop->get<Animator>();
            float t = anim->normalizedTime();
            int cycle = static_cast<int>(std::floor(t));
            if (anim->currentState() == "Attack" && t - static_cast<float>(cycle) >= 0.95f && cycle != b.lastCycle) {
                ++b.cycles;
                b.lastCycle = cycle;
            }
        }
    }
    void watchFor(double seconds) {
        int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) {
            step();
            watch();
        }
    }
    int arrowsOf(GameObject* troop) const {
        int n = 0;
        for (const Flight& f : flights) n += f.owner == troop;
        return n;
    }
};

TEST_F(ArcherLine, OneArrowPerCycleLandingNearItsTarget) {
    ground(80);
    for (float x : {-4.5f, -1.5f, 1.5f, 4.5f}) archers.push_back({troop("Knight archer", {x, 0, 0})});
    const Template* squad = engine().templates().find("Enemy squad");
    ASSERT_NE(squad, nullptr);
    GameObject* enemies = scene().spawn(*squad, {0, 0, 14}, Quat::euler(0, 180, 0));
    // They stand their ground, so that every landing can be measured against them.
    for (GameObject* e : enemies->children()) e->get<Character>()->setEnabled(false);
    log::clearCapture();

    watchFor(10);
    ASSERT_GE(flights.size(), 16u);
    for (Bowman& b : archers) {
        SCOPED_TRACE(b.troop->name());
        EXPECT_GE(b.cycles, 5);
        EXPECT_EQ(arrowsOf(b.troop), b.cycles);
    }
    int landed = 0, stuck = 0;
    for (const Flight& f : flights) {
        if (f.goneAt < 0) continue;
        ++landed;
        stuck += f.stuck;
        EXPECT_GT(f.peakY - f.launchY, 0.3f) << "a launched arrow rises before it falls";
        float miss = std::hypot(f.last.x - f.target.x, f.last.z - f.target.z);
        EXPECT_LT(miss, 2.5f) << "arrow from " << f.spawnedAt << " s ended at (" << f.last.x << ", " << f.last.y
                              << ", " << f.last.z << ")";
        // Ended in flight by the ground or a unit well before the 5 seconds.
        EXPECT_LT(f.goneAt - f.spawnedAt, 5.0 + 2 * kDt);
    }
    EXPECT_GT(stuck, landed / 2) << "most arrows should stick in the standing enemies";

    // With the enemies gone the archers stop; no arrow outlives its 5 seconds.
    scene().remove(enemies);
    watchFor(5.2);
    for (const Flight& f : flights) {
        EXPECT_GE(f.goneAt, 0) << "arrow from " << f.spawnedAt << " s is still there";
        if (f.goneAt >= 0) {
            EXPECT_LE(f.goneAt - f.spawnedAt, 5.0 + 2 * kDt);
        }
    }
    EXPECT_EQ(scene().removedCounts().at("Arrow"), scene().spawnedCounts().at("Arrow"));
    EXPECT_EQ(logLines("warning"), 0u);
    EXPECT_EQ(logLines("error"), 0u);
}

// A gunner from its template: per cycle one bullet that flies level into the
// enemy and vanishes there, and one launched ball.
using GunnerLine = BattleTest;

TEST_F(GunnerLine, FiresABulletAndABallPerCycle) {
    ground(80);
    GameObject* gunner = troop("Knight gunner", {0, 0, 0});
    // Within the gunner's sight, beyond its reach: it closes in, then fires.
    const float sight = unit(gunner)->minAttackDistance, reach = gunner->get<NavAgent>()->stoppingDistance;
    GameObject* foe = troop("Enemy soldier", {0, 0, (sight + reach) / 2}, Quat::euler(0, 180, 0));
    foe->get<Character>()->setEnabled(false);
    std::vector<std::pair<ObjectRef, float>> bullets;  // and the height each was fired at
    int passedFoe = 0;
    for (int f = 0; f < 300; ++f) {
        step();
        for (GameObject* b : scene().findWithTag("Untagged")) {
            if (!b->get<bulletHit>() || b->removing()) continue;
            auto seen = std::find_if(bullets.begin(), bullets.end(), [&](auto& e) { return e.first == b; });
            if (seen == bullets.end()) seen = bullets.insert(bullets.end(), {ObjectRef(b), b->position().y});
            EXPECT_NEAR(b->position().y, seen->second, 1e-3f) << "a bullet flies straight";
            passedFoe += b->position().z > foe->position().z + 1;
        }
    }
    auto count = [&](const char* t) {
        auto it = scene().spawnedCounts().find(t);
        return it == scene().spawnedCounts().end() ? 0 : it->second;
    };
    EXPECT_GE(count("Bullet"), 2);
    EXPECT_EQ(count("Bullet"), count("Musket ball"));
    EXPECT_EQ(static_cast<int>(bullets.size()), count("Bullet"));
    EXPECT_EQ(passedFoe, 0) << "bullets end at the first unit in their way";
    EXPECT_EQ(unit(gunner)->currentTarget.get(), foe);
}

}  // namespace
}  // namespace bf::test
