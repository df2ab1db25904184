// Soldier units driven whole through the headless engine at a fixed frame
// time: target choice, the three branches and their boundaries, damage,
// death and reward, health bar, selection marker, dust and bad templates.
// Without a battle ground there is no navigation mesh, so units stand where
// they are put and distances stay exact.
#include <nlohmann/json.hpp>

#include <functional>

#include "platform/audio/audio_source.h"
#include "platform/headless/headless_backend.h"
#include "platform/render/particle_effect.h"
#include "platform/ui/slider.h"
#include "tests/battle/battle_world.h"

namespace bf::test {
namespace {

// Builds small fights from template units, steps them a known number of frames and compares lives,
// targets, flags and effects with values worked out beforehand. knight() gives a unit with fixed
// reach and stopping distance, dummy() a harmless foe, and struck() predicts what one frame's blow
// leaves. Values the unit measures at its start must be set before the first step, while selected,
// which the start clears, must be set after it. Where cases share a scene they stand far apart, so
// that a unit meets its own foe and castle and not a neighbour's.
class CharacterTest : public BattleTest {
protected:
    // A player's soldier with the given reach and stopping distance.
    GameObject* knight(Vec3 pos, float reach = 4, float stop = 1.5f) {
        GameObject* o = troop("Knight soldier", pos);
        unit(o)->minAttackDistance = reach;
        // Set before any step, since the first step copies this value into
        // defaultStoppingDistance.
        o->get<NavAgent>()->stoppingDistance = stop;
        return o;
    }
    // An enemy that only stands and takes blows.
    GameObject* dummy(Vec3 pos, float lives = 1000) {
        GameObject* o = troop("Enemy soldier", pos);
        // With damage and reach at 0 it cannot wear the attacker down, and 1000 lives outlast the
        // frames a test runs, so its loss measures the attacker alone.
        unit(o)->lives = lives;
        unit(o)->damage = 0;
        unit(o)->minAttackDistance = 0;
        return o;
    }
    static bool attacking(GameObject* o) { return o->get<Animator>()->getBool("Attacking"); }
    int played(const std::string& clip) {
        auto& p = dynamic_cast<HeadlessBackend&>(engine().backend()).played();
        // Looks the clip up with find, so asking about one that was not played adds no entry.
        auto it = p.find(clip);
        return it == p.end() ? 0 : it->second;
    }
    // Damage is per second, so a blow takes one frame's share: damage 50 at 0.02 s is 1 life, and
    // 1000 becomes 999.
    static float struck(float lives, float damage) { return lives - static_cast<float>(kDt) * damage; }
};

// The first step runs the unit's start, which takes the lives it finds as full strength: 80
// becomes both startLives and the slider's maximum.
TEST_F(CharacterTest, StartHidesBarAndMarkerAndTakesItsMeasures) {
    GameObject* o = knight({0, 0, 0}, 4, 1.75f);
    unit(o)->lives = 80;
    unit(o)->selected = true;
    step();
    Character* c = unit(o);
    ASSERT_TRUE(c->ready());
    EXPECT_FALSE(c->selected);
    EXPECT_FALSE(c->health->activeSelf());
    EXPECT_FALSE(c->selectedObject->activeSelf());
    EXPECT_EQ(c->healthbar->get<Slider>()->maxValue, 80);
    EXPECT_EQ(c->startLives, 80);
    EXPECT_EQ(c->defaultStoppingDistance, 1.75f);
}

TEST_F(CharacterTest, HealthBarHiddenUntilFirstHurtThenTurnedAwayFromTheCamera) {
    const Vec3 cam{0, 12, -20};
    camera(cam, {0, 0, 0});
    GameObject* o = knight({3, 0, 5});
    Character* c = unit(o);
    step(5);
    EXPECT_FALSE(c->health->activeSelf());

    c->lives -= 7.5f;
    step();
    ASSERT_TRUE(c->health->activeSelf());
    EXPECT_FLOAT_EQ(c->healthbar->get<Slider>()->value, c->lives);
    // Mirrors the camera through the unit: 2 * (3, 0, 5) - (0, 12, -20) = (6, -12, 30). A bar
    // facing that point has its forward axis turned away from the viewer.
    const Vec3 beyond = o->position() * 2.0f - cam;
    const Vec3 want = (beyond - c->health->position()).normalized();
    EXPECT_NEAR(distance(c->health->forward(), want), 0, 1e-4);

    c->lives = c->startLives;  // nothing heals, but the bar would stay all the same
    step();
    EXPECT_TRUE(c->health->activeSelf());
}

TEST_F(CharacterTest, SelectionMarkerShowsOnlyForSelectedKnights) {
    struct Case {
        const char* tmpl;
        bool selected;
        bool shown;
        GameObject* o = nullptr;
    };
    std::vector<Case> cases{{"Knight soldier", true, true}, {"Knight soldier", false, false},
                            {"Enemy soldier", true, false}};
    float x = 0;
    for (Case& c : cases) c.o = troop(c.tmpl, {x += 50, 0, 0});
    step();
    // Selection waits for the first step because the unit's start resets it; set earlier, the
    // first case would show no marker.
    for (Case& c : cases) unit(c.o)->selected = c.selected;
    step();
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.tmpl) + (c.selected ? " selected" : ""));
        EXPECT_EQ(unit(c.o)->selectedObject->activeSelf(), c.shown);
    }
}

// Which enemy a unit at the origin takes, given the enemies in scan
// (creation) order and the target it already holds.
TEST(CharacterTarget, IsTheNearestButALiveTargetWithinTwoIsKept) {
    struct Case {
        const char* what;
        std::vector<Vec3> enemies;
        int held;  // index into enemies, -1 for none
        int expected;
    };
    // Index 0 is scanned first. With 3 then 0.5, the first is taken but lies beyond 2, so the
    // nearer one replaces it; with 1.5 then 0.5, the first is already within 2 and holds.
    const std::vector<Case> cases{
        {"held at 1.9 stays against one at 0.5", {{1.9f, 0, 0}, {0, 0, 0.5f}}, 0, 0},
        {"held at 2.1 gives way to one at 0.5", {{2.1f, 0, 0}, {0, 0, 0.5f}}, 0, 1},
        {"once one within 2.0 is taken, a nearer later one does not replace it", {{1.5f, 0, 0}, {0, 0, 0.5f}}, -1, 0},
        {"beyond 2.0 the nearer later one takes over", {{3, 0, 0}, {0, 0, 0.5f}}, -1, 1},
        {"a tie keeps the one scanned first", {{5, 0, 0}, {-5, 0, 0}}, -1, 0},
        {"a tie keeps the one scanned first, either way round", {{-5, 0, 0}, {5, 0, 0}}, -1, 0},
        {"a far held target is replaced by the nearest", {{9, 0, 0}, {4, 0, 0}, {6, 0, 0}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so foes from an earlier row are not scanned in a later one.
        World w;
        GameObject* k = w.scene().spawn(*w.engine().templates().find("Knight soldier"), {0, 0, 0}, Quat::identity());
        Character* ch = k->get<Character>();
        ch->setEnabled(true);
        ch->minAttackDistance = 0;  // choose only; never chase
        std::vector<GameObject*> foes;
        for (Vec3 p : c.enemies) {
            // Tag and position are enough for the choice; with reach 0 the unit does not strike,
            // so the foes need no Character.
            GameObject* e = w.object("foe", p);
            e->setTag("Enemy");
            foes.push_back(e);
        }
        if (c.held >= 0) ch->currentTarget = foes[c.held];
        w.step();
        EXPECT_EQ(ch->currentTarget.get(), foes[c.expected]);
    }
}

TEST_F(CharacterTest, WithNoEnemiesTheOldTargetIsKept) {
    GameObject* k = knight({0, 0, 0}, 0);
    GameObject* old = world.object("old foe", {30, 0, 0});  // no longer tagged "Enemy"
    unit(k)->currentTarget = old;
    // A scan that finds no tagged foe leaves currentTarget as it was instead of clearing it.
    step(3);
    EXPECT_EQ(unit(k)->currentTarget.get(), old);
}

TEST_F(CharacterTest, StrikesWithinStoppingDistanceChasesWithinReachMarchesBeyond) {
    // Both limits are tested at their edge. At 1.5 the foe is struck, since the stopping distance
    // itself counts as inside; at 3.0 it is chased and nothing is hurt; at 4.0 it lies on the
    // reach, which counts as outside, so the castle is struck instead.
    struct Case {
        float enemyX;
        bool strikesEnemy;
        bool strikesCastle;
        GameObject *k = nullptr, *foe = nullptr, *keep = nullptr;
    };
    // Reach 4, stopping distance 1.5; each knight's castle is 3 away, within
    // its castle reach of 1.5 + 2.5.
    std::vector<Case> cases{{1.5f, true, false}, {3.0f, false, false}, {4.0f, false, true}};
    float z = 0;
    for (Case& c : cases) {
        // Rows lie 100 apart, so a knight's nearest foe and castle are those of its own row.
        z += 100;
        c.k = knight({0, 0, z});
        c.foe = dummy({c.enemyX, 0, z});
        c.keep = castle("Keep", "Enemy Castle", {0, 0, z - 3});
    }
    step();
    const float damage = unit(cases[0].k)->damage;
    for (Case& c : cases) {
        SCOPED_TRACE(c.enemyX);
        EXPECT_EQ(unit(c.k)->currentTarget.get(), c.foe);
        EXPECT_FLOAT_EQ(unit(c.foe)->lives, c.strikesEnemy ? struck(1000, damage) : 1000);
        EXPECT_FLOAT_EQ(c.keep->get<Castle>()->lives, c.strikesCastle ? struck(100, damage) : 100);
        EXPECT_EQ(attacking(c.k), c.strikesEnemy || c.strikesCastle);
        // Of the three branches just the castle strike stops the agent; a unit striking a foe
        // leaves it unstopped.
        EXPECT_EQ(c.k->get<NavAgent>()->isStopped(), c.strikesCastle);
    }
    // The striker faces its foe and plays its sound once per animation controller.
    EXPECT_NEAR(distance(cases[0].k->forward(), {1, 0, 0}), 0, 1e-4);
    // Two knights strike in this frame, one a foe and one a castle, yet the clip counts once; the
    // next frame brings it to 2.
    EXPECT_EQ(played("strike"), 1);
    step();
    EXPECT_FLOAT_EQ(unit(cases[0].foe)->lives, struck(struck(1000, damage), damage));
    EXPECT_EQ(played("strike"), 2);
}

TEST_F(CharacterTest, SeveralStrikersDamageAddsUp) {
    GameObject* foe = dummy({0, 0, 0});
    std::vector<GameObject*> ks{knight({1, 0, 0}), knight({-1, 0, 0}), knight({0, 0, 1})};
    // All three stand 1 away, inside the stopping distance of 1.5, so they strike from the first
    // frame on: thirty blows in ten frames.
    step(10);
    // Blows are taken off one at a time, not multiplied out, so that float rounding gathers as it
    // does over separate strikes.
    float expected = 1000;
    for (int f = 0; f < 10; ++f)
        for (GameObject* k : ks) expected = struck(expected, unit(k)->damage);
    EXPECT_NEAR(unit(foe)->lives, expected, 1e-3);
}

TEST_F(CharacterTest, StrikesTheCastleFromExactlyItsReachAndNotBeyond) {
    // No foes are placed, so the units turn to their castles at once and the distance alone
    // decides: 4.0 is still in reach, 4.01 is not.
    struct Case {
        float x;
        bool strikes;
        GameObject *k = nullptr, *keep = nullptr;
    };
    // castleStoppingDistance 1.5 + size 2.5 = 4.
    std::vector<Case> cases{{4.0f, true}, {4.01f, false}};
    float z = 0;
    for (Case& c : cases) {
        z += 100;
        c.keep = castle("Keep", "Enemy Castle", {0, 0, z}, 100, 2.5f);
        c.k = knight({c.x, 0, z});
        unit(c.k)->castleStoppingDistance = 1.5f;
    }
    step();
    for (Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(unit(c.k)->castle.get(), c.keep);
        // The attack position is set even for the unit that stands too far off to strike.
        EXPECT_EQ(unit(c.k)->castleAttackPosition, c.keep->position());
        EXPECT_FLOAT_EQ(c.keep->get<Castle>()->lives, c.strikes ? struck(100, unit(c.k)->damage) : 100);
        EXPECT_EQ(c.k->get<NavAgent>()->isStopped(), c.strikes);
        EXPECT_EQ(attacking(c.k), c.strikes);
    }
}

TEST_F(CharacterTest, PicksTheNearestCastleAndOnATieTheFirst) {
    castle("Far", "Enemy Castle", {0, 0, 30});
    // Both ties lie 10 away and Far, made before them, lies 30 away, so being made first counts
    // between equals and not against a nearer castle.
    GameObject* tieA = castle("Tie A", "Enemy Castle", {10, 0, 0});
    castle("Tie B", "Enemy Castle", {-10, 0, 0});
    castle("Own", "Player Castle", {0, 0, 1});  // not the tag it attacks
    GameObject* k = knight({0, 0, 0});
    step();
    EXPECT_EQ(unit(k)->castle.get(), tieA);
}

TEST_F(CharacterTest, AFoeThatDiesMidFightLeavesTheCastleOrTheNextFoeWithinReach) {
    // Alone again, the knight turns to the castle 3 away. With a second foe 3 away it chases
    // instead, being inside reach 4 but past stopping distance 1.5, so the castle keeps its 100
    // lives.
    struct Case {
        bool secondFoe;
        GameObject *k = nullptr, *second = nullptr, *keep = nullptr;
        ObjectRef first{};
    };
    std::vector<Case> cases{{false}, {true}};
    float z = 0;
    for (Case& c : cases) {
        z += 100;
        c.k = knight({0, 0, z});
        c.first = dummy({1, 0, z});
        if (c.secondFoe) c.second = dummy({0, 0, z + 3});  // within reach 4, beyond stopping 1.5
        c.keep = castle("Keep", "Enemy Castle", {0, 0, z - 3});
    }
    step();
    for (Case& c : cases) unit(c.first.get())->lives = 0.5f;  // dies in its own next step
    step();
    for (Case& c : cases) EXPECT_FALSE(c.first.live());
    // The dead foe leaves the scene at the end of its last step, so the knight gets one more step
    // to choose again.
    step();
    for (Case& c : cases) {
        SCOPED_TRACE(c.secondFoe);
        const float castleLives = c.keep->get<Castle>()->lives;
        if (c.secondFoe) {
            EXPECT_EQ(unit(c.k)->currentTarget.get(), c.second);
            EXPECT_FLOAT_EQ(castleLives, 100);
        } else {
            EXPECT_LT(castleLives, 100);
            EXPECT_TRUE(attacking(c.k));
        }
    }
}

TEST_F(CharacterTest, AfterTheLastCastleFallsTheUnitStandsAtItsOldPlaceWithoutStriking) {
    GameObject* near = castle("Near", "Enemy Castle", {0, 0, -3});
    GameObject* far = castle("Far", "Enemy Castle", {0, 0, 20});
    GameObject* k = knight({0, 0, 0});
    Character* c = unit(k);
    step();
    EXPECT_EQ(c->castle.get(), near);
    EXPECT_TRUE(attacking(k));

    // The castle falls and is removed in the first of these frames; by the end of the second the
    // unit has turned to the other one.
    near->get<Castle>()->lives = 0;
    step(2);
    EXPECT_EQ(c->castle.get(), far);
    EXPECT_EQ(c->castleAttackPosition, (Vec3{0, 0, 20}));
    EXPECT_FALSE(attacking(k));

    k->setPosition({0, 0, 18});  // walked up to it
    step();
    EXPECT_TRUE(attacking(k));
    far->get<Castle>()->lives = 0;
    step(3);
    // The reference dies with the castle, but castleAttackPosition keeps its last value. The agent
    // is unstopped and the attack flag is off, so the unit has a place to go and nothing to
    // strike.
    EXPECT_FALSE(c->castle.live());
    EXPECT_EQ(c->castleAttackPosition, (Vec3{0, 0, 20}));
    EXPECT_FALSE(attacking(k));
    EXPECT_FALSE(k->get<NavAgent>()->isStopped());
}

TEST_F(CharacterTest, DiesBelowOneAndPaysItsRewardOnceWhateverItsSide) {
    struct Case {
        const char* tmpl;
        float lives;
        bool dies;
        ObjectRef ref{};
        Vec3 pos{};
        Quat rot{};
        int reward = 0;
    };
    // The limit is strict: a unit with 1.0 lives on, one with 0.99 dies. The dead come from both
    // sides, so payment cannot depend on the tag.
    std::vector<Case> cases{{"Enemy soldier", 1.0f, false}, {"Enemy soldier", 0.99f, true},
                            {"Knight soldier", 0.99f, true}, {"Enemy spearman", 0.0f, true}};
    GameObject* mgr = manager();
    // gold is static and outlives a test, so the sum needs a known start here.
    CharacterManager::gold = 40;
    int expectedGold = 40;
    float x = 0;
    for (Case& c : cases) {
        c.pos = {x += 50, 0, 7};
        c.rot = Quat::euler(0, x, 0);
        GameObject* o = troop(c.tmpl, c.pos, c.rot);
        unit(o)->lives = c.lives;
        // The player's templates carry no reward; a unit still pays whatever it carries.
        if (o->compareTag("Knight")) unit(o)->addGold = 7;
        c.reward = unit(o)->addGold;
        c.ref = o;
        if (c.dies) expectedGold += c.reward;
    }
    // Five frames leave room for a second payment or effect, which the totals below would show.
    step(5);
    EXPECT_EQ(CharacterManager::gold, expectedGold);
    size_t effects = 0;
    for (GameObject* e : mgr->children()) {
        ++effects;
        bool matched = false;
        // An effect belongs to the unit standing 2 below it. matched takes c.dies, so an effect
        // over the survivor fails just as one over empty ground does.
        for (Case& c : cases)
            if (distance(e->position(), c.pos + Vec3{0, 2, 0}) < 1e-4) {
                matched = c.dies;
                EXPECT_NEAR(distance(e->forward(), c.rot * Vec3::forward()), 0, 1e-4);
            }
        EXPECT_TRUE(matched) << e->name();
    }
    EXPECT_EQ(effects, 3u);
    for (Case& c : cases) EXPECT_EQ(c.ref.live(), !c.dies) << c.tmpl << " " << c.lives;
}

TEST_F(CharacterTest, DustPlaysWhileNotAttackingAndStopsWhileAttacking) {
    GameObject* k = knight({0, 0, 0});
    step();
    ParticleEffect* dust = unit(k)->dustEffect.get();
    ASSERT_NE(dust, nullptr);
    EXPECT_TRUE(dust->isPlaying());
    GameObject* foe = dummy({1, 0, 0});
    step(2);
    EXPECT_TRUE(attacking(k));
    EXPECT_FALSE(dust->isPlaying());
    // With the foe gone and no castle placed there is nothing to strike, so the dust starts again.
    scene().remove(foe);
    step(2);
    EXPECT_TRUE(dust->isPlaying());
}

TEST_F(CharacterTest, StrikingSomethingWithoutACharacterIsReportedOnceAndHarmsNothing) {
    GameObject* k = knight({0, 0, 0});
    GameObject* scarecrow = world.object("Scarecrow", {1, 0, 0});
    scarecrow->setTag("Enemy");
    GameObject* wall = world.object("Painted wall", {0, 0, -3});
    wall->setTag("Enemy Castle");
    step(10);
    EXPECT_EQ(logLines("'Scarecrow' is tagged 'Enemy' but has no Character"), 1u);
    // While the scarecrow stands the unit keeps to it; its removal turns the unit to the wall,
    // which brings the second report.
    scene().remove(scarecrow);
    step(10);
    EXPECT_EQ(logLines("'Painted wall' is tagged 'Enemy Castle' but has no Castle"), 1u);
    EXPECT_TRUE(ObjectRef(k).live());
}

// A template that lacks a part the unit needs: one line naming the template
// and the part, and the unit stands inert.
TEST_F(CharacterTest, TemplateLackingAPartIsReportedOnceAndStaysInert) {
    using nlohmann::json;
    // The complete unit. With stopping distance 2 and damage 50 it takes 1 life a frame from a foe
    // 1 away, so the foe's lives tell a working copy from an inert one.
    const json base = json::parse(R"({
      "name": "Recruit", "tag": "Knight",
      "components": [
        {"type": "Character", "attackTag": "Enemy", "attackCastleTag": "Enemy Castle", "damage": 50,
         "minAttackDistance": 5, "wizard": true, "skeletonAmount": 0},
        {"type": "NavAgent", "stoppingDistance": 2},
        {"type": "AudioSource"},
        {"type": "Animator", "parameters": ["Spawning", "Attacking"]}
      ],
      "children": [
        {"name": "Health", "children": [{"name": "Healthbar", "components": [{"type": "Slider"}]}]},
        {"name": "selected object"}
      ]})");
    // Erasing moves the next entry into slot i, which the loop then passes over. That is enough
    // here because the base template holds one component of each type.
    auto dropComponent = [](const char* type) {
        return [type](json& t) {
            auto& cs = t["components"];
            for (size_t i = 0; i < cs.size(); ++i)
                if (cs[i]["type"] == type) cs.erase(i);
        };
    };
    struct Case {
        const char* missing;  // as the log line names it; empty: nothing missing
        std::function<void(json&)> spoil;
    };
    // The edits reach parts by position: component 3 is the Animator, child 0 is "Health" and
    // child 1 is "selected object". Reordering the base template means changing these indices too.
    const std::vector<Case> cases{
        {"", [](json&) {}},
        {"a NavAgent", dropComponent("NavAgent")},
        {"an AudioSource", dropComponent("AudioSource")},
        {"an Animator with \"Attacking\"", dropComponent("Animator")},
        {"an Animator with \"Attacking\"", [](json& t) { t["components"][3]["parameters"] = {"Spawning"}; }},
        {"\"Spawning\" on the first Animator", [](json& t) { t["components"][3]["parameters"] = {"Attacking"}; }},
        {"child \"Health\"", [](json& t) { t["children"].erase(0); }},
        {"child \"Healthbar\" under \"Health\"", [](json& t) { t["children"][0]["children"].clear(); }},
        {"a Slider on \"Healthbar\"", [](json& t) { t["children"][0]["children"][0].erase("components"); }},
        {"child \"selected object\"", [](json& t) { t["children"].erase(1); }},
    };
    struct Placed {
        std::string tmpl;
        GameObject* unit;
        GameObject* foe;
    };
    std::vector<Placed> placed;
    float z = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        json t = base;
        cases[i].spoil(t);
        std::string name = "Recruit " + std::to_string(i);
        ASSERT_TRUE(engine().templates().addFromJson(name, t.dump()));
        z += 50;
        GameObject* u = scene().spawn(*engine().templates().find(name), {0, 0, z}, Quat::identity());
        placed.push_back({name, u, dummy({1, 0, z})});
    }
    // Twenty frames, so that a report repeated per frame would push the line count above one.
    step(20);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].missing);
        const Placed& p = placed[i];
        const bool complete = std::string(cases[i].missing).empty();
        EXPECT_EQ(unit(p.unit)->ready(), complete);
        EXPECT_EQ(unit(p.foe)->lives < 1000, complete);
        // The closing quote is part of the search text, so a name cannot match a longer one that
        // begins the same way.
        EXPECT_EQ(logLines("template '" + p.tmpl + "'"), complete ? 0u : 1u);
        if (!complete) {
            EXPECT_EQ(logLines("template '" + p.tmpl + "') lacks " + cases[i].missing), 1u);
        }
    }
}

}  // namespace
}  // namespace bf::test
