#pragma once
// A soldier of the two-player battle. Like the single-player soldier it
// marches on the nearest enemy castle, fights enemy units that come near,
// strikes with `damage` per second and dies below 1 `lives`; but it keeps
// its order as a code in `destination`, decided at the end of a frame and
// acted on at the start of the next:
//   0 none yet, 1 fight currentTarget, 2 march on the castle,
//   3 walk to clickedPosition, 4 strike the castle.
// A castle strike is not broken off for an enemy in reach. A dead unit
// reports itself to the army commands of the shown players; no gold.
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Animator;
class NavAgent;
class Slider;
class CharacterManagerMultiplayer;

class CharacterMultiplayer : public Behaviour {
    BF_BEHAVIOUR(CharacterMultiplayer)
public:
    void fields(Fields& f) override;
    void operations(Operations& o) override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    // Set per troop template.
    float lives = 100;
    float damage = 10;
    float minAttackDistance = 10;
    float castleStoppingDistance = 1.5f;
    TemplateRef dieParticles;
    std::string unitType;
    ObjectRef healthBarFill;
    // Set by the army command at deployment.
    std::string attackTag = "Untagged";
    std::string attackCastleTag = "Untagged";
    ObjectRef commander;  // the player object that deployed the unit; its input gives walk orders

    // Run time.
    bool selected = false;
    ObjectRef currentTarget;
    Vec3 castleAttackPosition;
    NavAgent* agent = nullptr;
    std::vector<ObjectRef> enemies;
    ObjectRef health;
    ObjectRef healthbar;
    ObjectRef selectedObject;
    float defaultStoppingDistance = 0;
    ObjectRef castle;
    ComponentRef<Animator> animator;
    Vec3 clickedPosition;
    Vec3 currentTargetPosition;
    bool goingToClickedPos = false;
    int destination = 0;

    void checkForClickedPosition();
    void goToClickedPosition(Vec3 position);
    void RpcSetClosestCastle(Vec3 attackPosition, int castleId);
    void RpcChangeDestination(int newDestination);
    void RpcSetAnimation(const std::string& animation, bool state);
    void RpcResumeAgent();

    // False when the template lacks a required part: the unit stands inert.
    bool ready() const { return ready_; }

private:
    bool checkParts();
    bool attacking() const;
    bool castleInReach() const;
    void decideCastleOrder();
    void die();
    CharacterManagerMultiplayer* command() const;

    bool ready_ = false;
    bool killedLastFrame_ = false;
};

}  // namespace bf
