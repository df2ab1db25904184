// The army command's troop buttons, placing troops and paying for them, the
// gold warning and the touch deploy mode.
#include <gtest/gtest.h>

#include "battle/manager.h"
#include "controls/mobile.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/outline.h"
#include "platform/ui/text.h"
#include "tests/battle/army_fixture.h"

namespace bf {
namespace {

using test::Army;

// Plays the troop buttons and the placing of troops with taps at computed screen points, then
// reads the outline, the gold, the warning and the children of "Characters". A tap on a button
// sets the chosen index; a tap on battle ground compares that troop's cost with the gold and
// either places it or shows the warning. The gold and the touch deploy mode are static, so tests
// set them after the Army has taken its first step. Buttons are reached by their index in the
// command's troop list.
GameObject* troopButton(Army& a, int i) { return &a.command->troops[static_cast<size_t>(i)].button->gameObject(); }
// The outline component has to be there on the button whether it is lit or not: only its enabled
// flag is read, and the pointer is used unchecked.
bool outlined(Army& a, int i) { return troopButton(a, i)->getInChildren<Outline>(true)->enabled(); }
bool warningShown(Army& a) { return a.command->goldWarning.get()->activeSelf(); }

TEST(ArmyButtons, OneButtonPerTroopWithItsStatsAndImage) {
    Army a;
    ASSERT_TRUE(a.loaded);
    EXPECT_EQ(a.loadErrors, "");
    GameObject* list = a.find("Character buttons");
    ASSERT_EQ(list->children().size(), 2u);
    struct Expect {
        const char* name;
        const char* text;
        const char* sprite;
    };
    const Expect expected[] = {
        {"0", "Price: 50\n Damage: 10\n Lives: 100", "Soldier icon"},
        {"1", "Price: 80\n Damage: 2.5\n Lives: 60.5", "Archer icon"},  // stats on a child of the template
    };
    for (int i = 0; i < 2; ++i) {
        GameObject* b = troopButton(a, i);
        EXPECT_EQ(b->parent(), list);
        EXPECT_EQ(b->name(), expected[i].name);
        EXPECT_EQ(b->getInChildren<Text>(true)->text, expected[i].text);
        EXPECT_EQ(b->get<Image>()->sprite.name, expected[i].sprite);
        EXPECT_EQ(b->getInChildren<Outline>(true)->effectColor, (Color{1, 0.5f, 0, 1}));
    }
    EXPECT_TRUE(outlined(a, 0));
    EXPECT_FALSE(outlined(a, 1));
    // The template copies read for the stats are gone.
    for (GameObject* o : a.w.scene().allObjects()) EXPECT_NE(o->tag(), "Knight") << o->name();
    // Removing the template copies must not count as a removal in the scene either.
    EXPECT_TRUE(a.w.scene().removedCounts().empty());
    EXPECT_EQ(CharacterManager::gold, 100);
    EXPECT_EQ(CharacterManager::initialGold, 100);
}

TEST(ArmyButtons, ClickingAButtonChoosesItsTroopAndMovesTheOutline) {
    Army a;
    a.tap(a.rectOf(troopButton(a, 1)).center());
    EXPECT_EQ(a.command->selectedUnit, 1);
    EXPECT_FALSE(outlined(a, 0));
    EXPECT_TRUE(outlined(a, 1));
    EXPECT_EQ(a.placedTroops(), 0u);  // a press over the UI places nothing
}

TEST(ArmyButtons, WithoutHighlightNoButtonIsEverOutlined) {
    // The hook runs before the command's first step, which the constructor takes, so the start
    // already finds the highlight off.
    Army a([](CharacterManager& c) { c.highlightSelectedButton = false; });
    EXPECT_FALSE(outlined(a, 0));
    a.tap(a.rectOf(troopButton(a, 1)).center());
    EXPECT_EQ(a.command->selectedUnit, 1);
    EXPECT_FALSE(outlined(a, 0));
    EXPECT_FALSE(outlined(a, 1));
}

TEST(ArmyButtons, UnaffordableTroopsAreGreyedEveryFrame) {
    Army a;
    const Color grey{0.7f, 0.7f, 0.7f, 1}, white{1, 1, 1, 1};
    // Enough for the soldier at 50 but not for the archer at 80. The gold is written straight to
    // the field, so the colours can only follow by being worked out again in the next step.
    CharacterManager::gold = 60;
    a.w.step();
    EXPECT_EQ(troopButton(a, 0)->get<Image>()->color, white);
    EXPECT_EQ(troopButton(a, 1)->get<Image>()->color, grey);
    EXPECT_EQ(a.find("gold text")->get<Text>()->text, "60");
    CharacterManager::gold = 80;  // equal to the cost is affordable
    a.w.step();
    EXPECT_EQ(troopButton(a, 1)->get<Image>()->color, white);
}

TEST(ArmyPlacing, GoldEqualToTheCostPlacesOneBelowWarns) {
    struct Case {
        int gold;
        bool placed;
    };
    // 50 gold pays the cost of 50 and leaves 0; 49 is one short, so nothing is placed and the 49
    // stay.
    for (Case c : {Case{50, true}, Case{49, false}}) {
        SCOPED_TRACE(c.gold);
        Army a;
        CharacterManager::gold = c.gold;
        a.tap(a.centre);
        EXPECT_EQ(a.placedTroops(), c.placed ? 1u : 0u);
        EXPECT_EQ(CharacterManager::gold, c.placed ? 0 : 49);
        EXPECT_EQ(a.played("spawn"), c.placed ? 1 : 0);
        EXPECT_EQ(a.spawned("New unit effect"), c.placed ? 1 : 0);
        EXPECT_EQ(Manager::totalPlayers, c.placed ? 1 : 0);
        EXPECT_EQ(warningShown(a), !c.placed);
    }
}

TEST(ArmyPlacing, TroopStandsAtTheHitWithItsOwnRotationEffectAlongTheNormal) {
    Army a;
    const Vec3 spot{6, 0, -3};
    a.tap(a.screenOf(spot));
    ASSERT_EQ(a.placedTroops(), 1u);
    GameObject* troop = a.find("Characters")->children().front();
    EXPECT_EQ(troop->tag(), "Knight");
    EXPECT_NEAR(distance(troop->position(), spot), 0, 1e-3);
    EXPECT_NEAR(troop->eulerAngles().y, 180, 1e-2);  // the template's rotation
    GameObject* effect = a.find("New unit effect");
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(distance(effect->position(), spot), 0, 1e-3);
    EXPECT_NEAR(effect->forward().y, 1, 1e-4);

    // The chosen type is paid and placed; the gold is the limit.
    a.command->selectUnit(1);
    a.tap(a.screenOf({-6, 0, 3}));
    EXPECT_EQ(a.placedTroops(), 1u);  // 50 left, the archer costs 80
    EXPECT_EQ(CharacterManager::gold, 50);
    EXPECT_TRUE(warningShown(a));
}

TEST(ArmyPlacing, PressesOffTheGroundOrOverTheUiDoNothing) {
    Army a;
    // Less than either cost, so a press that counted at all would raise the warning; its absence
    // shows the press was ignored.
    CharacterManager::gold = 10;
    a.tap(a.screenOf({15, 2, 0}));  // the rock: not battle ground
    a.tap(a.rectOf(a.find("Bomb button")).center());
    EXPECT_EQ(a.placedTroops(), 0u);
    EXPECT_FALSE(warningShown(a));
    EXPECT_EQ(CharacterManager::gold, 10);
}

TEST(ArmyPlacing, AShownWarningIsNotRestartedAndHidesAfterTwoSeconds) {
    Army a;
    CharacterManager::gold = 0;
    a.tap(a.centre);
    ASSERT_TRUE(warningShown(a));
    a.w.run(1.5);
    a.tap(a.centre);  // still shown: this press changes nothing
    // 1.5 and 0.5 seconds reach the 2 seconds counted from the first press; had the second press
    // restarted the time, about 1.5 seconds would remain and the warning would still show.
    a.w.run(0.5);
    EXPECT_FALSE(warningShown(a));  // 2 s after the first press
    a.tap(a.centre);
    EXPECT_TRUE(warningShown(a));
}

TEST(ArmyPlacing, WarningAlsoShowsWhereNoTroopCouldBePlaced) {
    struct Case {
        const char* mode;
        std::function<void(Army&)> enter;
    };
    const Case cases[] = {
        {"selection", [](Army& a) { a.command->selectCharacters(); }},
        {"aiming the bomb", [](Army& a) { a.command->placeBomb(); }},
        {"touch outside deploy mode", [](Army& a) { a.w.wake(a.w.object("Mobile")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Army a;
        c.enter(a);
        // 20 is below both costs, so the warning has to come even though the mode would forbid the
        // placing anyway.
        CharacterManager::gold = 20;
        a.tap(a.centre);
        EXPECT_TRUE(warningShown(a));
        EXPECT_EQ(a.placedTroops(), 0u);
    }
}

TEST(ArmyPlacing, OnTouchTroopsArePlacedOnlyInDeployMode) {
    Army a;
    // An object with this name is enough to put the command in touch mode; no Mobile component is
    // added.
    a.w.wake(a.w.object("Mobile"));
    a.tap(a.centre);
    EXPECT_EQ(a.placedTroops(), 0u);
    // 100 gold covers the cost of 50, so the press fails for the mode alone and no warning is due.
    EXPECT_FALSE(warningShown(a));
    Mobile::deployMode = true;
    a.tap(a.centre);
    EXPECT_EQ(a.placedTroops(), 1u);
    EXPECT_EQ(CharacterManager::gold, 50);
}

TEST(ArmySelectionMode, TouchDeployModeAndSelectionModeExcludeEachOther) {
    Army a;
    GameObject* panel = a.w.object("Mobile");
    panel->add<Mobile>();
    a.w.wake(panel);
    // Set after the panel wakes. Switching selection on must clear this flag and `camEnabled`;
    // switching it off sets `camEnabled` again.
    Mobile::deployMode = true;
    a.command->selectCharacters();
    EXPECT_TRUE(CharacterManager::selectionMode);
    EXPECT_FALSE(Mobile::deployMode);
    EXPECT_FALSE(Mobile::camEnabled);
    a.command->selectCharacters();
    EXPECT_FALSE(CharacterManager::selectionMode);
    EXPECT_TRUE(Mobile::camEnabled);
}

}  // namespace
}  // namespace bf
