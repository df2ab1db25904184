#pragma once
// A soldier in a single-player battle, for both sides ("Knight" and
// "Enemy"). Every frame it picks the nearest enemy unit by tag, chases and
// strikes it while it is near, and otherwise marches on the nearest enemy
// castle and strikes that. Damage is continuous: `damage` per second off the
// victim's `lives`. Below 1 `lives` it dies, leaves its death effect under
// "Manager", pays `addGold` and is removed. Selected units walk to a clicked
// point on the battle ground; wizards raise skeletons between fights.
//
// Ranged troops carry this behaviour too: it moves them and deals their
// damage, their own behaviour only fires the projectiles.
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Animator;
class AudioSource;
class NavAgent;
class ParticleEffect;
class Slider;

class Character : public Behaviour {
    BF_BEHAVIOUR(Character)
public:
    void fields(Fields& f) override;
    void start() override;
    void update() override;

    // Set per troop template.
    float lives = 100;
    float damage = 10;
    float minAttackDistance = 10;
    float castleStoppingDistance = 1.5f;
    int addGold = 0;
    std::string attackTag;
    std::string attackCastleTag;
    TemplateRef dieParticles;
    SoundRef attackSound;
    bool wizard = false;
    ObjectRef spawnEffect;  // an object of the wizard's own tree with a ParticleEffect
    TemplateRef skeleton;
    int skeletonAmount = 0;
    float newSkeletonsWaitTime = 5;

    // Set at run time.
    bool selected = false;
    ObjectRef currentTarget;  // may hold a removed unit
    Vec3 castleAttackPosition;
    NavAgent* agent = nullptr;
    ObjectRef health;
    ObjectRef healthbar;
    ObjectRef selectedObject;
    bool goingToClickedPos = false;
    float startLives = 0;
    float defaultStoppingDistance = 0;
    ObjectRef castle;  // may hold a removed castle
    bool wizardSpawns = false;
    std::vector<ComponentRef<Animator>> animators;
    Vec3 targetPosition;
    ComponentRef<ParticleEffect> dustEffect;  // on the child "dust", if any

    void findClosestCastle();
    void findCurrentTarget();
    void checkForClickedPosition();
    Sequence spawnSkeletons();
    void spawnSkeleton();

    // False when the template lacks a required part: the unit then stands inert.
    bool ready() const { return ready_; }

private:
    bool checkParts();
    Animator* animatorAt(size_t i) const;
    void setAllAnimators(const char* parameter, bool value);
    bool firstAnimatorBool(const char* parameter) const;
    Slider* healthSlider() const;
    ParticleEffect* spawnParticles() const;
    bool quarryInReach() const;
    void die();
    void updateDust();

    bool ready_ = false;
    AudioSource* audio_ = nullptr;
};

}  // namespace bf
