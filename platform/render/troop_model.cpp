/*
 * Builds troop figures from simple shapes and animates them as rigid parts. buildTroop makes one
 * mesh per part, each with its own joint at the origin; poseTroop turns kind, time, speed and
 * animation state into joint angles in degrees; troopPartMatrices chains those angles into one
 * matrix per part, in model space. The three meet only through the TroopPart index and the joint
 * positions, so a limb's length and its joint must change together. The same pose fits every
 * detail level, since all keep the same joints. No state is held between calls.
 */
#include "platform/render/troop_model.h"

#include <algorithm>

namespace bf {

namespace {

constexpr Color kCloth{1, 1, 1};
constexpr Color kClothDark{0.62f, 0.62f, 0.62f};
constexpr Color kSkin{0.93f, 0.75f, 0.6f};
constexpr Color kSteel{0.74f, 0.76f, 0.8f};
constexpr Color kDarkSteel{0.38f, 0.4f, 0.44f};
constexpr Color kWood{0.5f, 0.32f, 0.16f};
constexpr Color kLeather{0.36f, 0.22f, 0.12f};
constexpr Color kBoot{0.2f, 0.14f, 0.1f};
constexpr Color kGold{0.93f, 0.77f, 0.25f};
constexpr Color kBone{0.92f, 0.9f, 0.8f};
constexpr Color kBlack{0.1f, 0.1f, 0.11f};
constexpr Color kHood{0.2f, 0.36f, 0.17f};
constexpr Color kWizardHat{0.3f, 0.18f, 0.55f};
constexpr Color kOrb{0.55f, 0.95f, 1.0f};
constexpr Color kBeard{0.93f, 0.93f, 0.93f};
constexpr Color kRust{0.55f, 0.36f, 0.26f};

// Joints, in model space (feet at y = 0) and relative to their parents.
constexpr Vec3 kHips{0, 0.9f, 0};
constexpr Vec3 kNeck{0, 0.56f, 0};        // from the hips
// Only the right side is stored; troopPartMatrices negates x for the left. The neck ends up at
// 1.46 and the shoulders at 1.42 above the ground.
constexpr Vec3 kShoulderR{0.27f, 0.52f, 0};  // from the hips
constexpr Vec3 kHipJointR{0.11f, 0, 0};   // from the hips
constexpr Vec3 kHand{0, -0.5f, 0};        // from the shoulder

const Quat kYToZ = Quat::angleAxis(90, Vec3::right());  // turns local +y toward +z

// The origin is the hip joint and the limb hangs down y. The sole must come out at -0.9, the hip's
// height, to touch the ground: the boot spans -0.7 to -0.9, and the bony foot ends at -0.86 -
// 0.04.
void leg(MeshData& m, bool bony, int detail) {
    MeshBuilder b(m);
    b.setDetail(detail);
    if (bony) {
        b.paint(kBone, 0);
        b.box({0, -0.4f, 0}, {0.03f, 0.4f, 0.03f});
        b.box({0, -0.86f, 0.04f}, {0.05f, 0.04f, 0.08f});
        return;
    }
    b.paint(kClothDark, 1);
    b.box({0, -0.36f, 0}, {0.075f, 0.36f, 0.08f});
    b.paint(kBoot, 0);
    b.box({0, -0.8f, 0.025f}, {0.085f, 0.1f, 0.115f});
}

// The origin is the shoulder. The hand is centred near -0.5 in both forms because kHand hangs the
// weapon there.
void arm(MeshData& m, bool bony, int detail) {
    MeshBuilder b(m);
    b.setDetail(detail);
    if (bony) {
        b.paint(kBone, 0);
        b.box({0, -0.25f, 0}, {0.025f, 0.25f, 0.025f});
        b.sphere({0, -0.5f, 0}, {0.045f, 0.045f, 0.045f}, 4, 6);
        return;
    }
    b.paint(kCloth, 1);
    b.box({0, -0.2f, 0}, {0.062f, 0.22f, 0.066f});
    b.paint(kSkin, 0);
    b.sphere({0, -0.48f, 0}, {0.062f, 0.07f, 0.062f}, 5, 8);
}

// The origin is the point between the hips, with the neck joint at 0.56. Skeletons return early
// with bones and a loincloth; the others share a tunic and belt, and the switch adds what tells
// them apart.
void torso(MeshData& m, TroopKind kind, int detail) {
    MeshBuilder b(m);
    b.setDetail(detail);
    if (kind == TroopKind::Skeleton) {
        b.paint(kBone, 0);
        b.box({0, 0.28f, -0.02f}, {0.025f, 0.28f, 0.025f});
        b.paint(kBone, 0.3f);  // ribs with a hint of the side's colour
        for (float y : {0.3f, 0.38f, 0.46f}) b.box({0, y, 0.02f}, {0.15f, 0.018f, 0.08f});
        b.paint(kCloth, 1);   // a ragged loincloth carries the side's colour
        b.box({0, 0.02f, 0}, {0.16f, 0.08f, 0.1f});
        return;
    }
    b.paint(kCloth, 1);
    b.box({0, 0.29f, 0}, {0.2f, 0.27f, 0.12f});
    b.paint(kLeather, 0);
    b.box({0, 0.05f, 0}, {0.205f, 0.04f, 0.125f});
    if (detail == 0) {  // buckle and neck: too small to see from afar
        b.paint(kGold, 0);
        b.box({0, 0.05f, 0.128f}, {0.035f, 0.03f, 0.01f});
        b.paint(kSkin, 0);
        b.cylinder({0, 0.54f, 0}, 0.055f, 0.055f, 0.06f, 8);
    }
    switch (kind) {
    case TroopKind::Soldier:
        b.paint(kSteel, 0);  // breastplate
        b.box({0, 0.34f, 0.11f}, {0.16f, 0.16f, 0.025f});
        break;
    case TroopKind::Spearman:
        b.paint(kClothDark, 1);  // long tabard
        b.box({0, -0.12f, 0.1f}, {0.13f, 0.16f, 0.02f});
        break;
    case TroopKind::Archer:
        b.paint(kLeather, 0);  // quiver on the back, arrows showing
        // Until the pose is reset, shapes are placed in the quiver's own tilted frame, where y
        // runs along it: the tube spans -0.2 to 0.22 and the arrows stick out to 0.33.
        b.pose({0.08f, 0.3f, -0.17f}, Quat::angleAxis(-20, Vec3::forward()));
        b.cylinder({0, -0.2f, 0}, 0.06f, 0.06f, 0.42f, 8);
        b.paint({0.95f, 0.95f, 0.92f}, 0);
        b.box({0, 0.27f, 0}, {0.04f, 0.06f, 0.04f});
        b.pose({});
        b.paint(kLeather, 0);  // strap
        b.pose({0, 0.3f, 0}, Quat::angleAxis(35, Vec3::forward()));
        b.box({0, 0, 0}, {0.03f, 0.3f, 0.13f});
        b.pose({});
        break;
    case TroopKind::Gunner:
        b.paint(kLeather, 0);  // bandolier
        b.pose({0, 0.3f, 0}, Quat::angleAxis(-35, Vec3::forward()));
        b.box({0, 0, 0}, {0.035f, 0.32f, 0.13f});
        b.pose({});
        b.paint(kGold, 0);
        if (detail == 0)
            for (float y : {0.2f, 0.3f, 0.4f}) b.box({-0.05f, y, 0.125f}, {0.015f, 0.015f, 0.008f});
        break;
    case TroopKind::Wizard:
        b.paint({0.85f, 0.85f, 0.85f}, 1);  // robe down to the ground
        b.cylinder({0, -0.88f, 0}, 0.33f, 0.2f, 0.95f, 14);
        b.paint(kGold, 0);
        b.box({0, 0.3f, 0.122f}, {0.025f, 0.26f, 0.006f});
        break;
    case TroopKind::Skeleton: break;
    }
}

void head(MeshData& m, TroopKind kind, int detail) {
    MeshBuilder b(m);
    b.setDetail(detail);
    bool skull = kind == TroopKind::Skeleton;
    b.paint(skull ? kBone : kSkin, 0);
    b.sphere({0, 0.16f, 0}, {0.135f, 0.15f, 0.135f}, 7, 10);
    b.paint(kBlack, 0);
    Vec3 eye = skull ? Vec3{0.03f, 0.03f, 0.018f} : Vec3{0.018f, 0.018f, 0.01f};
    // A skull keeps its eye sockets at every distance, as without them it would be a plain ball;
    // other faces lose their eyes beyond the finest level.
    if (detail == 0 || skull)
        for (float x : {-0.05f, 0.05f}) b.box({x, 0.18f, 0.125f}, eye);
    switch (kind) {
    case TroopKind::Soldier:
        b.paint(kSteel, 0);
        b.sphere({0, 0.2f, 0}, {0.15f, 0.1f, 0.15f}, 6, 10);
        b.box({0, 0.16f, 0.145f}, {0.014f, 0.05f, 0.012f});  // nose guard
        break;
    case TroopKind::Spearman:
        b.paint(kSteel, 0);
        b.cylinder({0, 0.17f, 0}, 0.155f, 0.0f, 0.34f, 10);  // pointed helmet
        b.paint(kDarkSteel, 0);
        b.cylinder({0, 0.15f, 0}, 0.165f, 0.165f, 0.04f, 10);
        for (float x : {-0.13f, 0.13f}) b.box({x, 0.1f, 0.03f}, {0.02f, 0.07f, 0.06f});  // cheek guards
        break;
    case TroopKind::Archer:
        b.paint(kHood, 0);
        b.sphere({0, 0.19f, -0.02f}, {0.155f, 0.16f, 0.16f}, 6, 10);
        b.pose({0, 0.22f, -0.13f}, Quat::angleAxis(-60, Vec3::right()));
        b.cylinder({}, 0.09f, 0, 0.22f, 8);  // the hood's point falls back
        b.pose({});
        b.paint(kSkin, 0);  // the face shows in the hood's opening
        b.sphere({0, 0.15f, 0.04f}, {0.11f, 0.12f, 0.11f}, 6, 8);
        b.paint(kBlack, 0);
        if (detail == 0)
            for (float x : {-0.05f, 0.05f}) b.box({x, 0.18f, 0.145f}, eye);
        break;
    case TroopKind::Gunner:
        b.paint(kBlack, 0);
        b.cylinder({0, 0.24f, 0}, 0.25f, 0.25f, 0.025f, 14);  // wide brim
        b.cylinder({0, 0.26f, 0}, 0.14f, 0.125f, 0.15f, 12);
        b.paint(kGold, 0);
        b.cylinder({0, 0.265f, 0}, 0.142f, 0.142f, 0.025f, 12);
        break;
    case TroopKind::Wizard:
        b.paint(kWizardHat, 0);
        b.cylinder({0, 0.24f, 0}, 0.27f, 0.27f, 0.025f, 14);
        b.cylinder({0, 0.26f, 0}, 0.16f, 0, 0.6f, 12);  // tall pointed hat
        b.paint(kGold, 0);
        if (detail == 0) b.sphere({0.07f, 0.45f, 0.1f}, {0.03f, 0.03f, 0.03f}, 4, 6);
        b.paint(kBeard, 0);
        b.cylinder({0, -0.14f, 0.07f}, 0.0f, 0.11f, 0.24f, 10);
        break;
    case TroopKind::Skeleton: break;
    }
}

// The origin is the grip and the weapon runs up y, so that a tilt of 90 points it forward. An
// archer's part stays empty, as the bow belongs to the other hand.
void weapon(MeshData& m, TroopKind kind, int detail) {
    MeshBuilder b(m);
    b.setDetail(detail);
    switch (kind) {
    case TroopKind::Soldier:
    case TroopKind::Skeleton: {
        const bool rusty = kind == TroopKind::Skeleton;
        b.paint(kLeather, 0);
        b.cylinder({0, -0.09f, 0}, 0.022f, 0.022f, 0.18f, 6);
        b.paint(rusty ? kRust : kGold, 0);
        b.box({0, 0.1f, 0}, {0.1f, 0.02f, 0.025f});
        b.sphere({0, -0.11f, 0}, {0.03f, 0.03f, 0.03f}, 4, 6);
        b.paint(rusty ? kRust : kSteel, 0);
        float len = rusty ? 0.32f : 0.42f;
        // len is half the blade: it spans 0.12 to 0.96 for a soldier and 0.12 to 0.76 for a
        // skeleton, and the tip starts where it ends.
        b.box({0, 0.12f + len, 0}, {0.036f, len, 0.008f});
        b.cylinder({0, 0.12f + 2 * len, 0}, 0.036f, 0, 0.08f, 4);
        break;
    }
    case TroopKind::Spearman:
        b.paint(kWood, 0);
        b.cylinder({0, -1.0f, 0}, 0.025f, 0.025f, 2.9f, 6);
        b.paint(kSteel, 0);
        b.cylinder({0, 1.9f, 0}, 0.055f, 0, 0.28f, 6);
        b.paint(kCloth, 1);  // pennant in the side's colour
        b.box({0, 1.72f, -0.12f}, {0.005f, 0.07f, 0.12f});
        break;
    case TroopKind::Gunner:
        b.paint(kWood, 0);
        b.box({0, -0.14f, -0.02f}, {0.035f, 0.2f, 0.06f});  // stock
        b.box({0, 0.25f, 0}, {0.03f, 0.22f, 0.035f});
        b.paint(kDarkSteel, 0);
        b.cylinder({0, 0.05f, 0.02f}, 0.02f, 0.02f, 0.95f, 6);  // barrel
        b.box({0, 0.0f, 0.05f}, {0.02f, 0.05f, 0.02f});          // lock
        break;
    case TroopKind::Wizard:
        b.paint(kWood, 0);
        b.cylinder({0, -0.85f, 0}, 0.03f, 0.035f, 1.95f, 6);
        b.paint(kGold, 0);
        b.cylinder({0, 1.05f, 0}, 0.05f, 0.05f, 0.06f, 8);
        b.paint(kOrb, 0);
        b.sphere({0, 1.2f, 0}, {0.09f, 0.09f, 0.09f}, 6, 8);
        break;
    case TroopKind::Archer: break;
    }
}

void offHand(MeshData& m, TroopKind kind, int detail) {
    MeshBuilder b(m);
    b.setDetail(detail);
    if (kind == TroopKind::Soldier) {
        // Round shield in front of the forearm, facing forward, with the
        // side's colour on its face.
        b.pose({-0.04f, 0.08f, 0.09f}, kYToZ);
        // In this pose y points forward, so the order along y is what is seen from the front: wood
        // up to 0.03, the coloured disc just ahead of it to 0.04, then the boss.
        b.paint(kWood, 0);
        b.cylinder({0, -0.01f, 0}, 0.31f, 0.31f, 0.04f, 16);
        b.paint(kCloth, 1);
        b.cylinder({0, 0.03f, 0}, 0.27f, 0.27f, 0.01f, 16);
        b.paint(kSteel, 0);
        b.sphere({0, 0.04f, 0}, {0.07f, 0.04f, 0.07f}, 4, 8);
        b.pose({});
    } else if (kind == TroopKind::Archer) {
        // Bow with its limbs along local y, grip forward, tips curving back.
        b.paint(kWood, 0);
        const int n = detail == 0 ? 8 : (detail == 1 ? 5 : 3);
        // t runs from -1 to 1 along the bow: the grip lies at z = 0.06 and the tips at y = 0.62 up
        // and down, z = -0.14. The string is a straight beam between the tips.
        auto at = [](float t) { return Vec3{0, 0.62f * t, 0.06f - 0.2f * t * t}; };
        for (int i = 0; i < n; ++i) {
            float t0 = -1 + 2.0f * static_cast<float>(i) / n, t1 = -1 + 2.0f * static_cast<float>(i + 1) / n;
            b.beam(at(t0), at(t1), 0.02f);
        }
        b.paint(kLeather, 0);
        b.box({0, 0, 0.06f}, {0.028f, 0.07f, 0.028f});
        b.paint({0.92f, 0.9f, 0.85f}, 0);
        if (detail < 2) b.beam(at(-1), at(1), 0.005f);
    }
}

float smooth(float t) {
    t = clampf(t, 0, 1);
    return t * t * (3 - 2 * t);
}

// Value along keyed marks: keys (time, value) in rising time order.
float keyed(float t, std::initializer_list<std::pair<float, float>> keys) {
    // Times before the first key or after the last hold that key's value; the list must not be
    // empty. Example: the soldier's arm has 150 at 0.35 and 35 at 0.55, so at 0.45 it is halfway,
    // 92.5.
    auto it = keys.begin();
    if (t <= it->first) return it->second;
    for (auto prev = it++; it != keys.end(); prev = it++)
        if (t <= it->first) {
            float span = it->first - prev->first;
            float k = span > 0 ? smooth((t - prev->first) / span) : 1;
            return prev->second + (it->second - prev->second) * k;
        }
    return (keys.end() - 1)->second;
}

Mat4 rotX(float deg) { return Mat4::trs({}, Quat::angleAxis(deg, Vec3::right()), Vec3::one()); }
Mat4 move(Vec3 t) { return Mat4::trs(t, Quat::identity(), Vec3::one()); }

}  // namespace

std::optional<TroopKind> troopKind(std::string_view n) {
    if (n == "soldier") return TroopKind::Soldier;
    if (n == "spearman") return TroopKind::Spearman;
    if (n == "archer") return TroopKind::Archer;
    if (n == "gunner") return TroopKind::Gunner;
    if (n == "wizard") return TroopKind::Wizard;
    if (n == "skeleton") return TroopKind::Skeleton;
    return std::nullopt;
}

// The blocky stand-in for troops a few pixels tall (and their shadows):
// one box per limb, the head with its hat, the weapon's line. The colours
// and outline stay those of the full figure.
TroopModel blockyTroop(TroopKind kind) {
    // Every part keeps its slot and joint, so the poses and matrices of the full figure move this
    // one too. Boxes span much the same lengths: a leg runs from 0 to -0.9 as one piece.
    TroopModel t;
    t.kind = kind;
    const bool bony = kind == TroopKind::Skeleton;
    for (TroopPart leg : {kLegLeft, kLegRight}) {
        MeshBuilder b(t.parts[leg]);
        b.paint(bony ? kBone : kClothDark, bony ? 0 : 1);
        b.box({0, -0.45f, 0.01f}, bony ? Vec3{0.035f, 0.45f, 0.04f} : Vec3{0.08f, 0.45f, 0.09f});
    }
    for (TroopPart arm : {kArmLeft, kArmRight}) {
        MeshBuilder b(t.parts[arm]);
        b.paint(bony ? kBone : kCloth, bony ? 0 : 1);
        b.box({0, -0.25f, 0}, bony ? Vec3{0.03f, 0.27f, 0.03f} : Vec3{0.06f, 0.27f, 0.065f});
    }
    MeshBuilder torso(t.parts[kTorso]);
    torso.setDetail(2);
    if (kind == TroopKind::Wizard) {
        torso.paint(kCloth, 1);
        torso.cylinder({0, -0.88f, 0}, 0.3f, 0.18f, 1.45f, 4);
    } else {
        torso.paint(bony ? kBone : kCloth, bony ? 0.3f : 1);
        torso.box({0, 0.29f, 0}, bony ? Vec3{0.14f, 0.27f, 0.07f} : Vec3{0.2f, 0.29f, 0.12f});
    }
    MeshBuilder head(t.parts[kHead]);
    head.setDetail(2);
    head.paint(bony ? kBone : kSkin, 0);
    head.box({0, 0.16f, 0}, {0.12f, 0.14f, 0.12f});
    switch (kind) {
    case TroopKind::Soldier: head.paint(kSteel, 0), head.box({0, 0.27f, 0}, {0.14f, 0.06f, 0.14f}); break;
    case TroopKind::Spearman: head.paint(kSteel, 0), head.cylinder({0, 0.2f, 0}, 0.17f, 0, 0.32f, 4); break;
    case TroopKind::Archer: head.paint(kHood, 0), head.box({0, 0.22f, -0.03f}, {0.14f, 0.12f, 0.13f}); break;
    case TroopKind::Gunner:
        head.paint(kBlack, 0);
        head.box({0, 0.26f, 0}, {0.24f, 0.015f, 0.24f});
        head.box({0, 0.34f, 0}, {0.12f, 0.08f, 0.12f});
        break;
    case TroopKind::Wizard: head.paint(kWizardHat, 0), head.cylinder({0, 0.25f, 0}, 0.24f, 0, 0.62f, 4); break;
    case TroopKind::Skeleton: break;
    }
    MeshBuilder weapon(t.parts[kWeapon]);
    switch (kind) {
    case TroopKind::Soldier:
    case TroopKind::Skeleton:
        weapon.paint(bony ? kRust : kSteel, 0);
        weapon.box({0, bony ? 0.42f : 0.52f, 0}, {0.035f, bony ? 0.32f : 0.42f, 0.012f});
        break;
    case TroopKind::Spearman:
        weapon.paint(kWood, 0);
        weapon.box({0, 0.45f, 0}, {0.03f, 1.45f, 0.03f});
        weapon.paint(kSteel, 0);
        weapon.box({0, 2.0f, 0}, {0.05f, 0.12f, 0.02f});
        break;
    case TroopKind::Gunner:
        weapon.paint(kDarkSteel, 0);
        weapon.box({0, 0.5f, 0.02f}, {0.025f, 0.5f, 0.025f});
        weapon.paint(kWood, 0);
        weapon.box({0, -0.1f, -0.01f}, {0.035f, 0.2f, 0.06f});
        break;
    case TroopKind::Wizard:
        weapon.paint(kWood, 0);
        weapon.box({0, 0.15f, 0}, {0.03f, 1.0f, 0.03f});
        weapon.paint(kOrb, 0);
        weapon.box({0, 1.2f, 0}, {0.08f, 0.08f, 0.08f});
        break;
    case TroopKind::Archer: break;
    }
    MeshBuilder off(t.parts[kOffHand]);
    if (kind == TroopKind::Soldier) {
        off.paint(kCloth, 1);
        off.box({-0.04f, 0.08f, 0.11f}, {0.26f, 0.26f, 0.03f});
    } else if (kind == TroopKind::Archer) {
        off.paint(kWood, 0);
        off.box({0, 0, -0.02f}, {0.02f, 0.62f, 0.04f});
    }
    return t;
}

TroopModel buildTroop(TroopKind kind, int detail) {
    // Tested first, so that the rule for 3 and above cannot claim it. The shadow figure is one
    // body box and the weapon; the head, arm, leg and off-hand parts stay empty, so its shadow
    // does not show swinging limbs. The blocky troop is built only for its weapon.
    if (detail == kTroopShadowDetail) {
        TroopModel blocky = blockyTroop(kind), t;
        t.kind = kind;
        MeshBuilder body(t.parts[kTorso]);
        body.box({0, 0.05f, 0}, {0.2f, 0.72f, 0.12f});  // hips-relative: feet to the crown
        t.parts[kWeapon] = blocky.parts[kWeapon];
        return t;
    }
    if (detail >= 3) return blockyTroop(kind);
    TroopModel t;
    t.kind = kind;
    const bool bony = kind == TroopKind::Skeleton;
    torso(t.parts[kTorso], kind, detail);
    head(t.parts[kHead], kind, detail);
    arm(t.parts[kArmLeft], bony, detail);
    arm(t.parts[kArmRight], bony, detail);
    leg(t.parts[kLegLeft], bony, detail);
    leg(t.parts[kLegRight], bony, detail);
    weapon(t.parts[kWeapon], kind, detail);
    offHand(t.parts[kOffHand], kind, detail);
    return t;
}

// Works in layers: a resting pose, the stance of the kind, the walking swing, then the attack or
// spawn keys, each overwriting or adding to what came before. The order matters, since the sword
// strike reads the arm as the earlier layers left it. phase shifts the waves, so troops with
// different phases do not move in step.
TroopPose poseTroop(TroopKind kind, const TroopMotion& m) {
    TroopPose p;
    const float time = static_cast<float>(m.time);
    p.bob = 0.008f * std::sin(time * 2.2f + m.phase);
    p.raise[kArmLeft] = p.raise[kArmRight] = 8;
    p.spread[kArmLeft] = p.spread[kArmRight] = 6;

    switch (kind) {
    case TroopKind::Soldier:
        // weaponTilt is measured against the torso, not the arm: 0 holds the weapon upright, 90
        // level and forward. The arm's raise is cancelled in troopPartMatrices, so both can be
        // chosen separately. A soldier stands with the arm 20 forward and the sword at 50.
        p.raise[kArmRight] = 20, p.weaponTilt = 50, p.raise[kArmLeft] = 35, p.spread[kArmLeft] = 12;
        break;
    case TroopKind::Skeleton:
        p.raise[kArmRight] = 25, p.weaponTilt = 45, p.raise[kArmLeft] = 20, p.spread[kArmLeft] = 18;
        break;
    case TroopKind::Spearman:
        p.raise[kArmRight] = 25, p.weaponTilt = 84, p.raise[kArmLeft] = 40, p.spread[kArmLeft] = -12;
        break;
    case TroopKind::Archer:
        p.raise[kArmLeft] = 20, p.offHandTilt = 10, p.raise[kArmRight] = 10;
        break;
    case TroopKind::Gunner:
        p.raise[kArmRight] = 18, p.weaponTilt = 25, p.raise[kArmLeft] = 32, p.spread[kArmLeft] = -18;
        break;
    case TroopKind::Wizard:
        p.raise[kArmRight] = 18, p.weaponTilt = 3, p.raise[kArmLeft] = 12;
        break;
    }

    // Walking: legs and arms swing opposite, the hips rise at mid stride.
    if (m.speed > 0.05f) {
        // The stride quickens with speed up to 6 and reaches full width at speed 2. At speed 1 the
        // wave turns at 5.2 radians per second and the legs swing 15 degrees each way.
        float w = time * (4.0f + 1.2f * std::min(m.speed, 6.0f)) + m.phase;
        float amp = std::min(1.0f, m.speed / 2.0f);
        float s = std::sin(w);
        p.raise[kLegLeft] = 30 * amp * s;
        p.raise[kLegRight] = -30 * amp * s;
        p.raise[kArmLeft] -= 18 * amp * s;
        p.raise[kArmRight] += 18 * amp * s;
        // The cosine is largest when the sine, and so the leg angle, is zero: the hips are highest
        // as the legs pass each other, twice in a full stride. This replaces the idle bob.
        p.bob = 0.035f * amp * std::fabs(std::cos(w));
        p.lean = 5 * amp;
    }

    // Only the fraction counts, so the attack repeats: 2.25 and 0.25 give the same pose.
    const float f = m.normalizedTime - std::floor(m.normalizedTime);
    if (m.state == "Attacking") {
        switch (kind) {
        case TroopKind::Soldier:
        case TroopKind::Skeleton: {
            // Taken after the walking swing, so the blow starts and ends at the arm's present
            // angle and does not jump when the troop attacks on the move. The backswing peaks at
            // 0.35 and the cut ends at 0.55.
            float rest = p.raise[kArmRight], tilt = p.weaponTilt;
            p.raise[kArmRight] = keyed(f, {{0, rest}, {0.35f, 150}, {0.55f, 35}, {1, rest}});
            p.weaponTilt = keyed(f, {{0, tilt}, {0.35f, -30}, {0.55f, 115}, {1, tilt}});
            p.lean = keyed(f, {{0, 0}, {0.35f, -6}, {0.55f, 14}, {1, 0}});
            p.twist = keyed(f, {{0, 0}, {0.35f, 15}, {0.55f, -12}, {1, 0}});
            break;
        }
        case TroopKind::Spearman:
            p.raise[kArmRight] = keyed(f, {{0, 25}, {0.4f, 5}, {0.6f, 70}, {1, 25}});
            p.raise[kArmLeft] = keyed(f, {{0, 40}, {0.4f, 25}, {0.6f, 75}, {1, 40}});
            // Held fixed while the arms pull back to 0.4 and thrust to 0.6: as the tilt does not
            // follow the arm, the spear stays nearly level apart from the lean.
            p.weaponTilt = 88;
            p.lean = keyed(f, {{0, 0}, {0.4f, -6}, {0.6f, 16}, {1, 0}});
            break;
        case TroopKind::Archer:
            p.raise[kArmLeft] = keyed(f, {{0, 20}, {0.3f, 88}, {0.8f, 88}, {1, 20}});
            p.offHandTilt = keyed(f, {{0, 10}, {0.3f, 0}, {1, 0}});
            // The draw is held from 0.3 to 0.75 and let go by 0.8, while the bow arm stays up
            // until 0.8. The negative spread brings the hand across to the string.
            p.raise[kArmRight] = keyed(f, {{0, 10}, {0.3f, 85}, {0.75f, 85}, {0.8f, 60}, {1, 10}});
            p.spread[kArmRight] = keyed(f, {{0, 6}, {0.3f, -25}, {0.75f, -25}, {0.8f, 10}, {1, 6}});
            p.twist = keyed(f, {{0, 0}, {0.3f, -12}, {0.8f, -12}, {1, 0}});
            break;
        case TroopKind::Gunner:
            p.raise[kArmRight] = keyed(f, {{0, 18}, {0.3f, 80}, {0.55f, 80}, {0.6f, 92}, {0.8f, 80}, {1, 18}});
            // The kick comes between 0.55 and 0.6: the barrel rises from level to 70, the right
            // arm lifts and the torso leans back, and by 0.8 the aim is restored.
            p.weaponTilt = keyed(f, {{0, 25}, {0.3f, 90}, {0.55f, 90}, {0.6f, 70}, {0.8f, 90}, {1, 25}});
            p.raise[kArmLeft] = keyed(f, {{0, 32}, {0.3f, 75}, {0.8f, 75}, {1, 32}});
            p.spread[kArmLeft] = keyed(f, {{0, -18}, {0.3f, -22}, {1, -18}});
            p.lean = keyed(f, {{0, 0}, {0.55f, 0}, {0.6f, -7}, {0.8f, 0}});
            break;
        case TroopKind::Wizard:
            p.raise[kArmRight] = keyed(f, {{0, 18}, {0.4f, 115}, {0.6f, 75}, {1, 18}});
            p.weaponTilt = keyed(f, {{0, 3}, {0.4f, -10}, {0.6f, 70}, {1, 3}});
            p.lean = keyed(f, {{0, 0}, {0.6f, 8}, {1, 0}});
            break;
        }
    } else if (m.state == "Spawning" && kind == TroopKind::Wizard) {
        // The staff held high, the free hand spread, a slight tremble.
        float tremble = 3 * std::sin(time * 21 + m.phase);
        // Set outright, so the walking swing leaves no trace in the raised arms. The tremble is at
        // most 3 degrees and has opposite signs, so the hands shake against each other.
        p.raise[kArmRight] = 155 + tremble;
        p.weaponTilt = 5;
        p.raise[kArmLeft] = 120 - tremble;
        p.spread[kArmLeft] = 30;
        p.head = -12;
        p.lean = -4;
    }
    return p;
}

std::array<Mat4, kTroopPartCount> troopPartMatrices(const TroopPose& p) {
    std::array<Mat4, kTroopPartCount> m;
    // The legs hang from the hips and not from the torso, so lean and twist move the upper body
    // while the feet stay under it; the bob lifts everything.
    Mat4 hips = move(kHips + Vec3{0, p.bob, 0});
    m[kTorso] = hips * Mat4::trs({}, Quat::angleAxis(p.twist, Vec3::up()) * Quat::angleAxis(p.lean, Vec3::right()),
                                 Vec3::one());
    m[kHead] = m[kTorso] * move(kNeck) * rotX(p.head);
    for (int side = 0; side < 2; ++side) {
        TroopPart armPart = side ? kArmRight : kArmLeft;
        float sign = side ? 1.0f : -1.0f;
        Vec3 shoulder{kShoulderR.x * sign, kShoulderR.y, kShoulderR.z};
        // Positive spread moves either arm away from the body because the sign mirrors the angle;
        // negative brings it across the chest, as for the left hand reaching to a spear or gun.
        Quat spread = Quat::angleAxis(p.spread[armPart] * sign, Vec3::forward());
        m[armPart] = m[kTorso] * Mat4::trs(shoulder, spread * Quat::angleAxis(-p.raise[armPart], Vec3::right()), Vec3::one());
        TroopPart held = side ? kWeapon : kOffHand;
        float tilt = side ? p.weaponTilt : p.offHandTilt;
        // The arm's matrix already turns by -raise, so adding raise back leaves only the tilt.
        // Soldier at rest: -20 from the arm and 50 + 20 here make 50. The arm's spread still
        // applies.
        m[held] = m[armPart] * move(kHand) * rotX(tilt + p.raise[armPart]);
        TroopPart legPart = side ? kLegRight : kLegLeft;
        m[legPart] = hips * move({kHipJointR.x * sign, 0, 0}) * rotX(-p.raise[legPart]);
    }
    return m;
}

}  // namespace bf
