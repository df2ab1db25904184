// The grid search for foes, and its threads, take exactly the decisions of
// the literal scan of every foe in scene order: a battle of a few hundred
// mixed troops (deaths, skeletons, projectiles, castles) is the same frame
// by frame for a minute of game time. The crowd steps its agents on the
// same threads, so four threads against one also checks the walking.
#include <gtest/gtest.h>

#include <vector>

#include "battle/character.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "shared/state_hash.h"
#include "tests/support/world.h"

namespace bf::test {
namespace {

constexpr double kDt = 0.02;
constexpr int kFrames = 3000;  // 60 s

struct BattleRun {
    std::vector<uint64_t> hashes;
    int deaths = 0;
    size_t unitsAtEnd = 0;
};

BattleRun battle(bool literal, int threads) {
    struct Switch {
        explicit Switch(bool on) { Character::literalRules = on; }
        ~Switch() { Character::literalRules = false; }
    } literalScan(literal);
    EngineConfig config;
    config.threads = threads;
    config.seed = 11;
    World w(config);
    Scene& s = w.scene();
    loadSceneText(s, R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 40, -60], "rotation": [35, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Ground", "tag": "Battle ground",
         "components": [{"type": "GroundCollider", "size": [120, 120], "cells": 32}]},
        {"name": "Manager"},
        {"name": "Player castle", "template": "Player castle", "position": [0, 0, -50]},
        {"name": "Enemy castle", "template": "Enemy castle", "position": [0, 0, 50]}]})",
                  "target paths");
    const char* kinds[] = {"soldier", "spearman", "soldier", "archer", "gunner", "soldier", "wizard"};
    for (int i = 0; i < 300; ++i) {
        const bool mine = i % 2 == 0;
        const int k = i / 2, col = k % 30, row = k / 30;
        const Template* t = w.engine().templates().find(std::string(mine ? "Knight " : "Enemy ") + kinds[k % 7]);
        EXPECT_NE(t, nullptr);
        if (!t) return {};
        // Ragged fronts 14 m apart, so fights start at different times.
        Vec3 p{-45.0f + 3.0f * col + (row % 2) * 1.5f, 0, (mine ? -7.0f - 2.5f * row : 7.0f + 2.5f * row) + (col % 3)};
        GameObject* u = s.spawn(*t, p, Quat::identity());
        u->get<Character>()->setEnabled(true);
        u->get<Animator>()->setEnabled(true);
    }
    BattleRun r;
    for (int f = 0; f < kFrames; ++f) {
        w.step(1, kDt);
        r.hashes.push_back(battleStateHash(s));
    }
    for (const auto& [name, n] : s.removedCounts())
        if (name.rfind("Knight ", 0) == 0 || name.rfind("Enemy ", 0) == 0) r.deaths += n;
    r.unitsAtEnd = s.countWithTag("Knight") + s.countWithTag("Enemy");
    return r;
}

int firstDifference(const BattleRun& a, const BattleRun& b) {
    for (size_t i = 0; i < a.hashes.size() && i < b.hashes.size(); ++i)
        if (a.hashes[i] != b.hashes[i]) return static_cast<int>(i);
    return a.hashes.size() == b.hashes.size() ? -1 : static_cast<int>(std::min(a.hashes.size(), b.hashes.size()));
}

TEST(TargetPaths, GridSearchOnOneAndManyThreadsMatchesTheLiteralScanEveryFrame) {
    const BattleRun literal = battle(true, 1);
    ASSERT_EQ(literal.hashes.size(), static_cast<size_t>(kFrames));
    // The minute was a real battle: units fell and the state kept changing.
    EXPECT_GT(literal.deaths, 50);
    EXPECT_GT(literal.unitsAtEnd, 0u);
    EXPECT_NE(literal.hashes[kFrames / 2], literal.hashes[kFrames / 2 + 1]);

    const BattleRun grid = battle(false, 1);
    EXPECT_EQ(firstDifference(literal, grid), -1) << "the grid search took another decision";
    const BattleRun threaded = battle(false, 4);
    EXPECT_EQ(firstDifference(grid, threaded), -1) << "four threads took another decision than one";
}

}  // namespace
}  // namespace bf::test
