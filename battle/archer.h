#pragma once
// A bowman: beside its Character, it watches the attack animation and near
// the end of every attack cycle looses an arrow at the troop's enemy (or its
// castle). The arrow deals no damage; Character does.
//
// Also home of the launch that archer and shooter share: the late step's
// aim and force, in the `ranged` functions below.
#include "platform/engine/behaviour.h"

namespace bf {

class Animator;
class Character;

namespace ranged {

// The editor fields of a bowman's shooting behaviour.
void bowFields(Fields& f, TemplateRef& arrow, ObjectRef& arrowSpawner, ObjectRef& animationArrow);
// The cycle mark: the fraction of the attack state's normalized time.
float cycleMark(const Animator& a);
// The shot trigger: "Attacking", mark at least 0.95, no shot running.
// `attacking` is the animator's id of "Attacking" (attackingId()), looked up
// once; the forms without it look the name up.
bool shotDue(const Animator& a, bool shooting);
bool shotDue(const Animator& a, int attacking, bool shooting);
// The id of "Attacking" on the troop's animator, -1 without one.
int attackingId(const Animator* a);
// A bowman's per-frame watch of its attack animation: shows the arrow in
// the hand between the draw and shot marks, whether attacking or not, and
// says whether a shot is due. With `shown` (-1 unknown, else 0 or 1), the
// hand's arrow is switched only when that changes it.
bool watchBow(const Animator& a, bool shooting, const ObjectRef& animationArrow, signed char* shown = nullptr);
bool watchBow(const Animator& a, int attacking, bool shooting, const ObjectRef& animationArrow, signed char* shown);
// The launch force in the troop's own axes (sideways, up, forward) for an
// aim point d away and h above the troop.
Vec3 launchForce(float d, float h);
// The late step of a ranged troop. Does nothing unless addArrowForce; then
// aims by the troop's Character and pushes newArrow once. While the arrow,
// the bow point or any aim is not live, addArrowForce stays set and the
// launch is tried again next late step.
void lateLaunch(GameObject& troop, bool& addArrowForce, ObjectRef newArrow, ObjectRef arrowSpawner,
                float& shootingForce);
// Pushes the live `projectile` once toward `aim` and clears addArrowForce.
void launchAt(GameObject& troop, GameObject& projectile, Vec3 aim, bool& addArrowForce, float& shootingForce);
// Spawns `projectile` at the bow point with `owner` as its arrowOwner; null
// (logged) when the bow point or the template is missing.
GameObject* spawnArrow(GameObject& owner, const TemplateRef& projectile, ObjectRef arrowSpawner);
// The troop's animator, taken at start; logged once when there is none.
ComponentRef<Animator> findAnimator(const Behaviour& troop);

constexpr float kShotMark = 0.95f;
constexpr float kDrawMark = 0.25f;
constexpr float kLatch = 0.5f;  // longer than the frames between 0.95 and 1.0 of one cycle

}  // namespace ranged

class archer : public Behaviour {
    BF_BEHAVIOUR(archer)
public:
    void fields(Fields& f) override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    TemplateRef arrow;           // carries Arrow and a RigidBody
    ObjectRef arrowSpawner;      // bow point
    ObjectRef animationArrow;    // the arrow in the hand while the bow is drawn

    bool shooting = false;
    bool addArrowForce = false;
    ObjectRef newArrow;
    float shootingForce = 0;
    ComponentRef<Animator> animator;
    int attacking = -1;          // the animator's id of "Attacking"
    signed char handShown = -1;  // as this behaviour last set it; -1 unknown

    Sequence shoot();
};

}  // namespace bf
