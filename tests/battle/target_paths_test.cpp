// The grid search for foes, the planned steps and the writes skipped where
// they would change nothing, and their threads, take exactly the decisions
// of the rules to the letter: a battle of a few hundred mixed troops
// (deaths, skeletons, projectiles, castles, a walk order) is the same frame
// by frame for a minute of game time, down to the health bars, markers,
// animation flags, agents and dust. The crowd steps its agents on the same
// threads, so four threads against one also checks the walking.
#include <gtest/gtest.h>

#include <vector>

#include "battle/archer.h"
#include "battle/character.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/loader.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_agent.h"
#include "platform/render/particle_effect.h"
#include "platform/ui/slider.h"
#include "shared/state_hash.h"
#include "tests/support/world.h"

namespace bf::test {
namespace {

constexpr double kDt = 0.02;
constexpr int kFrames = 3000;  // 60 s

// What the units show and tell their parts beyond the battle's state: each
// unit's health bar (shown, turn, value), selection marker, "Attacking" on
// every controller, agent (destination, stopped), dust and a bowman's arrow
// in hand.
uint64_t unitPartsHash(Scene& s) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    auto flag = [&mix](bool b) { mix(&b, 1); };
    for (const char* tag : {"Knight", "Enemy"})
        for (GameObject* o : s.findWithTag(tag)) {
            auto* c = o->get<Character>();
            if (!c || !c->ready()) continue;
            if (GameObject* bar = c->health.get()) {
                flag(bar->activeSelf());
                const Quat r = bar->rotation();
                mix(&r, sizeof r);
            }
            if (GameObject* bar = c->healthbar.get())
                if (auto* slider = bar->get<Slider>()) mix(&slider->value, sizeof slider->value);
            if (GameObject* m = c->selectedObject.get()) flag(m->activeSelf());
            for (auto& a : c->animators)
                if (Animator* an = a.get()) flag(an->getBool("Attacking"));
            const Vec3 d = c->agent->destination();
            mix(&d, sizeof d);
            flag(c->agent->isStopped());
            if (ParticleEffect* dust = c->dustEffect.get()) flag(dust->isPlaying());
            if (auto* bow = o->get<archer>())
                if (GameObject* hand = bow->animationArrow.get()) flag(hand->activeSelf());
        }
    return h;
}

struct BattleRun {
    std::vector<uint64_t> hashes, parts;
    int deaths = 0;
    size_t unitsAtEnd = 0;
    size_t walkers = 0, ordered = 0;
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
        // A few of the player's units are selected for a while and sent
        // across the field with a right click at the middle of the screen.
        if (f == 600)
            for (GameObject* o : s.findWithTag("Knight"))
                if (auto* c = o->get<Character>(); c && r.walkers < 12 && o->serial() % 5 == 0) {
                    c->selected = true;
                    ++r.walkers;
                }
        if (f == 1500)
            for (GameObject* o : s.findWithTag("Knight"))
                if (auto* c = o->get<Character>()) c->selected = false;
        if (f == 650) w.press(PointerButton::Secondary, {640, 360}, kDt);
        else w.step(1, kDt);
        r.hashes.push_back(battleStateHash(s));
        r.parts.push_back(unitPartsHash(s));
        if (f == 650)
            for (GameObject* o : s.findWithTag("Knight"))
                if (auto* c = o->get<Character>()) r.ordered += c->goingToClickedPos;
    }
    for (const auto& [name, n] : s.removedCounts())
        if (name.rfind("Knight ", 0) == 0 || name.rfind("Enemy ", 0) == 0) r.deaths += n;
    r.unitsAtEnd = s.countWithTag("Knight") + s.countWithTag("Enemy");
    return r;
}

int firstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

TEST(TargetPaths, FastStepsOnOneAndManyThreadsMatchTheLiteralRulesEveryFrame) {
    const BattleRun literal = battle(true, 1);
    ASSERT_EQ(literal.hashes.size(), static_cast<size_t>(kFrames));
    // The minute was a real battle: units fell and the state kept changing.
    EXPECT_GT(literal.deaths, 50);
    EXPECT_GT(literal.unitsAtEnd, 0u);
    EXPECT_NE(literal.hashes[kFrames / 2], literal.hashes[kFrames / 2 + 1]);
    EXPECT_GT(literal.walkers, 5u);
    EXPECT_EQ(literal.ordered, literal.walkers) << "the right click sent every selected unit walking";

    const BattleRun fast = battle(false, 1);
    EXPECT_EQ(firstDifference(literal.hashes, fast.hashes), -1) << "the fast step took another decision";
    EXPECT_EQ(firstDifference(literal.parts, fast.parts), -1) << "the fast step left a unit's parts otherwise";
    const BattleRun threaded = battle(false, 4);
    EXPECT_EQ(firstDifference(fast.hashes, threaded.hashes), -1) << "four threads took another decision than one";
    EXPECT_EQ(firstDifference(fast.parts, threaded.parts), -1) << "four threads left a unit's parts otherwise";
}

}  // namespace
}  // namespace bf::test
