// The troops' procedural animation: where the weapon goes through an
// attack, legs while walking, the wizard's raised staff.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/troop_model.h"

namespace bf {
namespace {

// A point of a part, in model space, for a pose.
Vec3 at(TroopKind k, const TroopMotion& m, TroopPart part, Vec3 local) {
    return troopPartMatrices(poseTroop(k, m))[part].transformPoint(local);
}

TroopMotion attacking(float normalizedTime) {
    TroopMotion m;
    m.state = "Attacking";
    m.normalizedTime = normalizedTime;
    return m;
}

constexpr Vec3 kSwordTip{0, 0.96f, 0};  // in the hand, along the blade

TEST(TroopPose, TheSwordIsRaisedThenBroughtDownInFront) {
    const Vec3 rest = at(TroopKind::Soldier, {}, kWeapon, kSwordTip);
    const Vec3 raised = at(TroopKind::Soldier, attacking(0.35f), kWeapon, kSwordTip);
    const Vec3 struck = at(TroopKind::Soldier, attacking(0.55f), kWeapon, kSwordTip);
    EXPECT_GT(raised.y, rest.y + 0.3f) << "wound up over the head";
    EXPECT_GT(raised.y, 2.0f);
    EXPECT_LT(struck.y, raised.y - 0.8f) << "the blow comes down";
    EXPECT_GT(struck.z, raised.z + 0.5f) << "and lands in front";
    // Only the fraction of normalized time counts: the third swing looks like the first.
    const Vec3 third = at(TroopKind::Soldier, attacking(2.35f), kWeapon, kSwordTip);
    EXPECT_NEAR(third.y, raised.y, 1e-4f);
    EXPECT_NEAR(third.z, raised.z, 1e-4f);
}

TEST(TroopPose, RangedTroopsBringTheirWeaponsUpToAim) {
    // The bow arm points forward at shoulder height while drawing.
    const Vec3 hand = at(TroopKind::Archer, attacking(0.5f), kArmLeft, {0, -0.5f, 0});
    const Vec3 shoulder = at(TroopKind::Archer, attacking(0.5f), kArmLeft, {0, 0, 0});
    EXPECT_GT(hand.z - shoulder.z, 0.45f);
    EXPECT_NEAR(hand.y, shoulder.y, 0.1f);
    // The musket's barrel points forward and level while aiming.
    const Vec3 breech = at(TroopKind::Gunner, attacking(0.45f), kWeapon, {0, 0.05f, 0});
    const Vec3 muzzle = at(TroopKind::Gunner, attacking(0.45f), kWeapon, {0, 1.0f, 0});
    Vec3 d = (muzzle - breech).normalized();
    EXPECT_GT(d.z, 0.95f);
    const Vec3 restMuzzle = at(TroopKind::Gunner, {}, kWeapon, {0, 1.0f, 0});
    EXPECT_GT(restMuzzle.y, muzzle.y) << "held upright at rest";
}

TEST(TroopPose, WalkingSwingsTheLegsInTurnAndKeepsTheFeetUp) {
    TroopMotion walk;
    walk.speed = 3.5f;
    float maxSwing = 0;
    for (int i = 0; i < 40; ++i) {
        walk.time = i * 0.05;
        TroopPose p = poseTroop(TroopKind::Spearman, walk);
        EXPECT_FLOAT_EQ(p.raise[kLegLeft], -p.raise[kLegRight]);
        maxSwing = std::max(maxSwing, std::fabs(p.raise[kLegLeft]));
        for (TroopPart leg : {kLegLeft, kLegRight})
            EXPECT_GT(at(TroopKind::Spearman, walk, leg, {0, -0.9f, 0}).y, -0.02f) << "a foot in the ground";
    }
    EXPECT_GT(maxSwing, 20.0f);
    TroopMotion still;
    still.time = 1.3;
    TroopPose p = poseTroop(TroopKind::Spearman, still);
    EXPECT_EQ(p.raise[kLegLeft], 0);
    EXPECT_EQ(p.raise[kLegRight], 0);
}

TEST(TroopPose, TheWizardRaisesTheStaffWhileSpawning) {
    TroopMotion spawning;
    spawning.state = "Spawning";
    const Vec3 orb{0, 1.2f, 0};
    const float idle = at(TroopKind::Wizard, {}, kWeapon, orb).y;
    const float raised = at(TroopKind::Wizard, spawning, kWeapon, orb).y;
    EXPECT_GT(raised, idle + 0.4f);
    EXPECT_GT(raised, 2.5f) << "high over the hat";
    // Other troops have no spawning pose.
    EXPECT_FLOAT_EQ(at(TroopKind::Soldier, spawning, kWeapon, kSwordTip).y,
                    at(TroopKind::Soldier, {}, kWeapon, kSwordTip).y);
}

}  // namespace
}  // namespace bf
