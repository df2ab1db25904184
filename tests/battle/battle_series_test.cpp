// The battle's series for the result graphs: who gets a kill, losses
// counted once, and a sample a second.
#include <gtest/gtest.h>

#include "battle/battle_series.h"
#include "tests/battle/army_fixture.h"

namespace bf {
namespace {

using test::Army;

// Checks how the series credits kills and losses and how it samples time, with units whose targets
// and lives are set by hand. The lookup goes by name and returns a pointer to the matching row, or
// null when there is none, so the kill test asserts its rows before using them.
const BattleSeries::TroopType* row(const BattleSeries& s, const std::string& name) {
    for (const auto& t : s.troopTypes())
        if (t.name == name) return &t;
    return nullptr;
}

TEST(BattleSeries, AKillGoesToTheNearestFoeFightingItAndOneNobodyFoughtToTheBomb) {
    Army a;
    ASSERT_TRUE(a.loaded) << a.loadErrors;
    Character* archer = a.unit("Archer", "Knight", {0, 0, 0});
    Character* soldier = a.unit("Soldier", "Knight", {6, 0, 0});
    Character* spearman = a.unit("Spearman", "Knight", {4, 0, 0});
    Character* fought = a.unit("Fought", "Enemy", {1, 0, 0});
    Character* bombed = a.unit("Bombed", "Enemy", {30, 0, 0});
    GameObject* o = a.w.object("Series");
    auto* series = o->add<BattleSeries>();
    a.w.wake(o);
    a.w.step();
    archer->currentTarget = fought->gameObject().ref();
    soldier->currentTarget = fought->gameObject().ref();
    spearman->currentTarget = fought->gameObject().ref();
    // Half a life already counts as fallen, so zero is not required. The archer stands 1 away, the
    // spearman 3 and the soldier 5, so the archer gets the kill.
    fought->lives = 0.5f;
    // Nobody targets this one, so its kill goes to the "Bomb" row.
    bombed->lives = 0;
    soldier->lives = 0;
    a.w.step(3);  // the fallen stay a few frames: each is counted once
    ASSERT_TRUE(row(*series, "Archer") && row(*series, "Soldier") && row(*series, "Spearman") && row(*series, "Bomb"));
    EXPECT_EQ(row(*series, "Archer")->kills, 1);
    EXPECT_EQ(row(*series, "Archer")->losses, 0);
    EXPECT_EQ(row(*series, "Spearman")->kills, 0) << "farther from the fallen enemy";
    EXPECT_EQ(row(*series, "Soldier")->kills, 0) << "a fallen unit gets no kill";
    EXPECT_EQ(row(*series, "Soldier")->losses, 1);
    EXPECT_EQ(row(*series, "Bomb")->kills, 1);
}

TEST(BattleSeries, OneSampleASecondAndTheLastIsNow) {
    Army a;
    ASSERT_TRUE(a.loaded) << a.loadErrors;
    GameObject* o = a.w.object("Series");
    auto* series = o->add<BattleSeries>();
    a.w.wake(o);
    a.w.run(2.5);
    a.unit("Late", "Knight", {0, 0, 0});
    // This falls in the running second 2, so the last sample is brought up to date with the new
    // unit and no fourth is added.
    a.w.step();
    const auto& s = series->samples();
    ASSERT_EQ(s.size(), 3u);  // seconds 0, 1 and the running second 2
    EXPECT_LT(s[0].time, 1.0);
    EXPECT_GE(s[1].time, 1.0);
    EXPECT_EQ(s.back().playerUnits, static_cast<int>(a.w.scene().countWithTag("Knight")));
    EXPECT_NEAR(s.back().time, a.w.engine().time().time, 1e-9);
}

}  // namespace
}  // namespace bf
