// A line of archers from the real templates facing an enemy group from the
// wave templates: one arrow per attack cycle, each landing near the enemy it
// was aimed at, and every arrow gone within its 5 seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "battle/archer.h"
#include "battle/arrow.h"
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
}

}  // namespace
}  // namespace bf::test
