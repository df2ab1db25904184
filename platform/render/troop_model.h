#pragma once
// The troops: small jointed figures about 1.8 tall, feet at y = 0, facing
// +z. Each part is its own mesh around its joint so that the renderer can
// pose it; the cloth takes the side's colour, while weapons, helmets and
// hats keep their own, so that a troop type reads at a glance.
//
// The procedural pose comes from the animation controller's state:
// "Attacking" swings (or thrusts, draws, aims) with the state's normalized
// time, walking swings legs and arms, "Spawning" raises the wizard's staff.
#include <array>
#include <optional>
#include <string_view>

#include "platform/render/mesh_data.h"

namespace bf {

enum class TroopKind { Soldier, Spearman, Archer, Gunner, Wizard, Skeleton };

// "soldier", "spearman", "archer", "gunner", "wizard", "skeleton".
std::optional<TroopKind> troopKind(std::string_view meshName);

enum TroopPart { kTorso, kHead, kArmLeft, kArmRight, kLegLeft, kLegRight, kWeapon, kOffHand, kTroopPartCount };

struct TroopModel {
    TroopKind kind = TroopKind::Soldier;
    // Each part around its own joint; kWeapon sits in the right hand,
    // kOffHand (shield, bow) in the left. Either may be empty.
    std::array<MeshData, kTroopPartCount> parts;
};

// `detail` 0 is the full figure; 1 and 2 are the copies drawn smaller on
// screen, with fewer facets and without the smallest trims; 3 is a blocky
// stand-in for troops a few pixels tall (and the shadow of near ones);
// kTroopShadowDetail is only the body's column and the weapon's line, the
// shadow of troops far away.
constexpr int kTroopDetails = 4;
constexpr int kTroopShadowDetail = 4;
TroopModel buildTroop(TroopKind kind, int detail = 0);

// Joint angles in degrees. Arms and legs: raise forward (negative swings
// back) and spread outward; weapons: tilt forward from upright, measured
// against the torso (so a raised arm does not drag the blade backward).
struct TroopPose {
    float bob = 0;        // hips up and down
    float lean = 0;       // torso forward
    float twist = 0;      // torso about the vertical, toward the weapon side
    float head = 0;       // head nod forward
    std::array<float, kTroopPartCount> raise{};
    std::array<float, kTroopPartCount> spread{};
    float weaponTilt = 0;
    float offHandTilt = 0;
};

struct TroopMotion {
    std::string_view state;  // the animation controller's current state ("" without one)
    float normalizedTime = 0;
    float speed = 0;         // ground speed, units per second
    double time = 0;         // seconds, for idle breathing and the walk cycle
    float phase = 0;         // per unit, so that a crowd does not march in step
};

TroopPose poseTroop(TroopKind kind, const TroopMotion& m);

// Model-space matrix of every part for a pose (multiply by the object's).
std::array<Mat4, kTroopPartCount> troopPartMatrices(const TroopPose& pose);

}  // namespace bf
