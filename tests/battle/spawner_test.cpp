// Enemy waves: the release schedule, the spawn point order in turn and
// random mode, group templates, and a scene that lacks what a release needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "battle/character.h"
#include "battle/enemy_spawner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Drives an EnemySpawner frame by frame in a test world and records when and where each release
// appears. The fixture lays out tagged points, wakes a spawner and then turns new children of the
// spawner's parent object into timed records that the tests compare with expected lists. Tests
// adjust counts and waits after the spawner wakes but before the first step, so the sequence must
// not read them earlier. The last parts leave the probe objects behind and use the real wave
// templates and a scene loaded from data.
struct Release {
    double time;  // seconds after the spawner was switched on
    int point;    // index of the spawn point it appeared at, -1 for none
};

// A world with spawn points along x and a spawner on "Manager" whose enemy
// templates are small tagged objects (the schedule does not need real units).
class Spawner : public ::testing::Test {
protected:
    test::World w;
    // Borrowed pointers: the spawner and the points belong to the scene inside w.
    EnemySpawner* spawner = nullptr;
    std::vector<GameObject*> points;
    // Stays 0 for a spawner switched on in build, so its times count from engine time zero. A test
    // that switches it on later must set this first, or the recorded times include the idle
    // period.
    double switchedOnAt = 0;  // engine time when the spawner was switched on

    void SetUp() override {
        // Registered before build looks the names up. The group's root has no tag and its three
        // children do, so a tag search counts three units for a group and none for the root.
        w.engine().templates().addFromJson("Probe enemy", R"({"name": "Probe enemy", "tag": "Enemy"})");
        w.engine().templates().addFromJson("Probe group", R"({"name": "Probe group", "children": [
            {"name": "left", "tag": "Enemy", "position": [-1, 0, 0]},
            {"name": "right", "tag": "Enemy", "position": [1, 0, 0]},
            {"name": "back", "tag": "Enemy", "position": [0, 0, -2]}]})");
    }

    void build(int pointCount, std::vector<std::string> templates = {"Probe enemy"}, bool switchedOn = true) {
        // The points must exist before the Manager wakes, because the spawner's point list is
        // already filled when build returns. They stand 10 apart, so a release position can match
        // one point at most, and each is turned 90 degrees further than the one before.
        for (int i = 0; i < pointCount; ++i) {
            GameObject* p = w.object("spawn " + std::to_string(i), {10.0f * static_cast<float>(i), 0, 30});
            p->setTag("Enemy spawn position");
            p->setRotation(Quat::euler(0, 90.0f * static_cast<float>(i), 0));
            points.push_back(p);
        }
        GameObject* m = w.object("Manager");
        spawner = m->add<EnemySpawner>();
        // The lookup result is stored unchecked beside the name, which lets the unknown template
        // case reach the spawner and be reported by name.
        for (auto& name : templates) spawner->enemies.push_back({name, w.engine().templates().find(name)});
        // Set before the wake, so that a spawner meant to be off does not begin its sequence
        // there.
        spawner->setEnabled(switchedOn);
        w.wake(m);
    }

    // Steps 0.02 s frames for `seconds`, noting every new child of "Enemies".
    std::vector<Release> run(double seconds) {
        std::vector<Release> out;
        GameObject* parent = spawner->enemyParent.get();
        // Starts from the children already present, so a second call reports just the releases of
        // its own period.
        size_t seen = parent ? parent->children().size() : 0;
        // Rounded, not truncated: a quotient such as 15.4 / 0.02 may land a hair under 770 and
        // would otherwise lose a frame.
        int frames = static_cast<int>(std::lround(seconds / 0.02));
        for (int f = 0; f < frames; ++f) {
            w.step();
            if (!parent) continue;
            // Catches several releases in one frame. The index works because new children are
            // appended and the probes are not removed during a run; a removal would shift the list
            // and hide a release.
            for (; seen < parent->children().size(); ++seen) {
                GameObject* e = parent->children()[seen];
                int at = -1;
                for (size_t i = 0; i < points.size(); ++i)
                    if (distance(e->position(), points[i]->position()) < 1e-3f) at = static_cast<int>(i);
                out.push_back({w.engine().time().time - switchedOnAt, at});
            }
        }
        return out;
    }

    std::vector<int> pointsOf(const std::vector<Release>& rs) {
        std::vector<int> v;
        for (auto& r : rs) v.push_back(r.point);
        return v;
    }
};

TEST_F(Spawner, CreatesEnemiesParentAndCollectsPointsInSceneOrder) {
    // Left switched off and never stepped: the parent and the point list have to come from waking
    // alone, since later tests and run read enemyParent right after build.
    build(3, {"Probe enemy"}, false);
    GameObject* parent = spawner->enemyParent.get();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), "Enemies");
    ASSERT_EQ(spawner->spawnObjects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(spawner->spawnObjects[i].get(), points[i]);
}

// Release i is due at startWait + i * (spawnWait + waveWait), and the sequence ends one full
// interval after the last release. With waits 0, 0.5 and 1 and a count of 2, that gives 0 and 1.5,
// then the end at 3.0. A count of zero or less ends at startWait.
struct Schedule {
    int eneCount, startWait;
    float spawnWait;
    int waveWait;
    std::vector<double> releases;
    double endsAt;  // when the sequence is over
};

class SpawnerSchedule : public Spawner, public ::testing::WithParamInterface<Schedule> {};

TEST_P(SpawnerSchedule, ReleasesOnTime) {
    const Schedule& s = GetParam();
    build(1);
    spawner->eneCount = s.eneCount;
    spawner->startWait = s.startWait;
    spawner->spawnWait = s.spawnWait;
    spawner->waveWait = s.waveWait;
    // Stops 0.1 s short of the end, then runs 0.2 s more, so the end is pinned between the two
    // pending checks. For the first case that means still pending at 15.4 and over by 15.6.
    auto rs = run(s.endsAt - 0.1);
    ASSERT_EQ(rs.size(), s.releases.size());
    // The tolerance is just over one 0.02 s frame, as a release can be seen only at a frame's end.
    for (size_t i = 0; i < rs.size(); ++i) EXPECT_NEAR(rs[i].time, s.releases[i], 0.021) << "release " << i;
    EXPECT_GT(w.scene().scheduler().pending(), 0u) << "the sequence ended early";
    run(0.2);
    EXPECT_EQ(w.scene().scheduler().pending(), 0u) << "the sequence should be over";
    // A positive count is used up to 0, while zero or a negative one is left as it was.
    EXPECT_EQ(spawner->eneCount, s.eneCount > 0 ? 0 : s.eneCount);
}

INSTANTIATE_TEST_SUITE_P(Waves, SpawnerSchedule,
                         ::testing::Values(
                             // The third release comes at 12; the sequence ends 3.5 s later.
                             Schedule{3, 5, 1.5f, 2, {5.0, 8.5, 12.0}, 15.5},
                             Schedule{0, 2, 1.0f, 1, {}, 2.0},
                             Schedule{-2, 2, 1.0f, 1, {}, 2.0},
                             Schedule{2, 0, 0.5f, 1, {0.0, 1.5}, 3.0}));

TEST_F(Spawner, SwitchedOffItWaitsForTheBattleToBegin) {
    build(1, {"Probe enemy"}, false);
    spawner->eneCount = 1;
    spawner->startWait = 1;
    // Five seconds is well past startWait, so a wait that ran while switched off would show up
    // here, or as a release at once after switching on instead of 1 s later.
    w.run(5);
    EXPECT_TRUE(spawner->enemyParent->children().empty());
    switchedOnAt = w.engine().time().time;
    spawner->setEnabled(true);
    auto rs = run(2);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_NEAR(rs[0].time, 1.0, 0.021);
}

TEST_F(Spawner, TurnModeUsesThePointsInOrderAndWraps) {
    build(3);
    spawner->eneCount = 5;
    spawner->spawnWait = 0.5f;
    spawner->waveWait = 1;
    auto rs = run(10);
    // Five releases over three points wrap after index 2. The second one therefore came from point
    // 1, whose yaw is 90.
    EXPECT_EQ(pointsOf(rs), (std::vector<int>{0, 1, 2, 0, 1}));
    // Each copy takes its spawn point's rotation too.
    GameObject* second = spawner->enemyParent->children()[1];
    EXPECT_NEAR(second->eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(Spawner, RandomModeStartsAtPointZeroThenDrawsAny) {
    // Each seed gets its own world, reseeded before the spawner wakes. One seed could draw point 0
    // first by luck; with even draws, four in a row would do so once in 81.
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        test::World fresh;
        EnemySpawner* s = nullptr;
        for (int i = 0; i < 3; ++i)
            fresh.object("p" + std::to_string(i), {10.0f * static_cast<float>(i), 0, 0})->setTag("Enemy spawn position");
        fresh.engine().templates().addFromJson("Probe enemy", R"({"name": "Probe enemy", "tag": "Enemy"})");
        fresh.engine().random().reseed(seed);
        GameObject* m = fresh.object("Manager");
        s = m->add<EnemySpawner>();
        s->enemies.push_back({"Probe enemy", fresh.engine().templates().find("Probe enemy")});
        s->randomSpawnPositions = true;
        s->eneCount = 60;
        fresh.wake(m);
        fresh.run(4);
        const auto& released = s->enemyParent->children();
        ASSERT_EQ(released.size(), 60u);
        EXPECT_NEAR(released[0]->position().x, 0.0f, 1e-4f);
        std::set<int> used;
        for (GameObject* e : released) used.insert(static_cast<int>(std::lround(e->position().x / 10.0f)));
        // With 59 even draws over three points, missing one is practically impossible, so a gap
        // here means the draw does not cover the whole range.
        EXPECT_EQ(used, (std::set<int>{0, 1, 2}));
    }
}

TEST_F(Spawner, RandomModeWithOnePointAlwaysUsesIt) {
    build(1);
    spawner->randomSpawnPositions = true;
    // The waits keep their defaults, which must be short enough for four releases within half a
    // second.
    spawner->eneCount = 4;
    EXPECT_EQ(pointsOf(run(0.5)), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Spawner, PicksAmongTheTemplatesAndGroupsBringTheirUnits) {
    build(2, {"Probe enemy", "Probe group"});
    spawner->eneCount = 40;
    run(2.0);
    const auto& released = spawner->enemyParent->children();
    ASSERT_EQ(released.size(), 40u);
    int groups = 0;
    for (GameObject* e : released) {
        if (e->name() != "Probe group") continue;
        ++groups;
        ASSERT_EQ(e->children().size(), 3u);
        for (GameObject* u : e->children()) EXPECT_EQ(u->tag(), "Enemy");
    }
    // An even pick between two templates gives about 20 groups in 40 releases. The wide bounds
    // allow for chance but catch a pick stuck on one template.
    EXPECT_GT(groups, 5);
    EXPECT_LT(groups, 35);
    // Every unit is found by tag, singles and group members alike.
    EXPECT_EQ(w.scene().countWithTag("Enemy"), static_cast<size_t>(40 + 2 * groups));
    // A group keeps its layout, turned with its spawn point: point 1 faces +x.
    bool checked = false;
    // The back unit sits at (0, 0, -2) in the group. Turned by 90 degrees, forward becomes +x, so
    // back becomes (-2, 0, 0). The flag makes sure that at least one group really appeared at
    // point 1, since otherwise the loop would pass without measuring anything.
    for (GameObject* e : released) {
        if (e->name() != "Probe group" || distance(e->position(), points[1]->position()) > 1e-3f) continue;
        Vec3 off = e->child("back")->position() - points[1]->position();
        EXPECT_NEAR(off.x, -2.0f, 1e-4f);
        EXPECT_NEAR(off.z, 0.0f, 1e-4f);
        checked = true;
    }
    EXPECT_TRUE(checked);
}

TEST_F(Spawner, ScriptModeTakesTheTemplatesInOrderAndWraps) {
    w.engine().templates().addFromJson("Probe host", R"({"name": "Probe host", "tag": "Enemy"})");
    build(2, {"Probe enemy", "Probe group", "Probe host"});
    spawner->enemiesInTurn = true;
    spawner->randomSpawnPositions = true;  // the points are still drawn; the script is not
    spawner->eneCount = 7;
    run(2.0);
    std::vector<std::string> names;
    for (GameObject* e : spawner->enemyParent->children()) names.push_back(e->name());
    // Seven releases over three templates run through the list twice and start a third round.
    // Drawing points at random must not disturb this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Probe enemy", "Probe group", "Probe host", "Probe enemy",
                                               "Probe group", "Probe host", "Probe enemy"}));
}

// The wave data: every group in waves.json copies cleanly and brings
// only enemy soldiers; single-unit waves name the troop templates directly.
TEST(WaveTemplates, GroupsOfEnemyUnits) {
    test::World w;
    auto& lib = w.engine().templates();
    int groups = 0;
    for (const std::string& name : lib.names()) {
        const Template* t = lib.find(name);
        if (!t->file().ends_with("waves.json")) continue;
        SCOPED_TRACE(name);
        ++groups;
        // Cleared for each template, so that a logged line is reported under the name in the
        // trace.
        log::clearCapture();
        GameObject* g = w.scene().spawn(*t, {0, 0, 0}, Quat::identity());
        ASSERT_NE(g, nullptr);
        for (const auto& line : log::captured())
            if (line.starts_with("error") || line.starts_with("warning")) ADD_FAILURE() << line;
        ASSERT_FALSE(g->children().empty());
        for (GameObject* u : g->children()) {
            EXPECT_EQ(u->tag(), "Enemy") << u->name();
            EXPECT_NE(u->get<Character>(), nullptr) << u->name();
        }
    }
    // Keeps the test from passing emptily if the file name filter matches nothing.
    EXPECT_GE(groups, 3);
}

// A scene from data: the spawner waits for the battle to begin, then its
// releases, real troops and groups, set off toward the player's castle.
TEST(WaveBattle, ReleasedTroopsMarchFromTheirSpawnPoints) {
    test::World w;
    ASSERT_TRUE(w.engine().loadSceneFile(BF_TEST_FIXTURES "/ranged/wave_battle.json"));
    for (const auto& line : log::captured())
        if (line.starts_with("error") || line.starts_with("warning")) ADD_FAILURE() << line;
    GameObject* manager = w.scene().find("Manager");
    ASSERT_NE(manager, nullptr);
    auto* spawner = manager->get<EnemySpawner>();
    ASSERT_NE(spawner, nullptr);
    GameObject* parent = w.scene().find("Enemies");
    ASSERT_NE(parent, nullptr);
    w.run(3);
    EXPECT_TRUE(parent->children().empty());
    spawner->setEnabled(true);  // what Play does
    w.run(4.6);
    ASSERT_EQ(parent->children().size(), 3u);
    // The x values show two points used in turn, with the third release back at the first. The
    // margin is wide because released troops may already be moving.
    EXPECT_NEAR(parent->children()[0]->position().x, -10, 2.5f);
    EXPECT_NEAR(parent->children()[1]->position().x, 10, 2.5f);
    EXPECT_NEAR(parent->children()[2]->position().x, -10, 2.5f);
    w.run(4);
    size_t units = 0;
    for (GameObject* e : w.scene().findWithTag("Enemy")) {
        ++units;
        // Asks for a descendant, not a direct child, because units of a group sit one level below
        // the released object.
        EXPECT_TRUE(e->isDescendantOf(parent));
        EXPECT_LT(e->position().z, 28.0f) << e->name() << " has not set off";
    }
    EXPECT_GE(units, 3u);
}

struct Missing {
    const char* what;
    int points;
    std::vector<std::string> templates;
    const char* logged;
};

class SpawnerMissing : public Spawner, public ::testing::WithParamInterface<Missing> {};

TEST_P(SpawnerMissing, LogsOneLineAndEndsItsSequence) {
    const Missing& m = GetParam();
    build(m.points, m.templates);
    spawner->eneCount = 3;
    spawner->startWait = 1;
    // Runs far beyond the 1 s start wait, so a spawner that retried or logged once per release
    // would give more than one line or still be pending.
    run(5);
    EXPECT_TRUE(spawner->enemyParent->children().empty());
    EXPECT_EQ(w.scene().scheduler().pending(), 0u);
    auto& lines = log::captured();
    long count = std::count_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("EnemySpawner") != std::string::npos; });
    EXPECT_EQ(count, 1) << m.what;
    EXPECT_TRUE(log::contains(m.logged)) << m.what;
    // Nothing was released, so the count must not have been used up, unlike a sequence that runs
    // to its end.
    EXPECT_EQ(spawner->eneCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Waves, SpawnerMissing,
                         ::testing::Values(Missing{"no spawn point", 0, {"Probe enemy"}, "no object tagged"},
                                           Missing{"no template", 2, {}, "no enemy templates"},
                                           Missing{"unknown template", 2, {"Nobody"}, "'Nobody' does not exist"}));

}  // namespace
}  // namespace bf
