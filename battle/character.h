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
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/engine/object_ref.h"

namespace bf {

class Animator;
class AudioSource;
class Camera;
class Castle;
class NavAgent;
class ParticleEffect;
class Slider;
class Scene;
class TagGrid;

class Character : public Behaviour {
    BF_BEHAVIOUR(Character)

    // Every unit's search, and what its step will read, worked out for all
    // of them (on the engine's threads) before the per-frame steps; a unit
    // takes the plan only if nothing it was worked out from has changed
    // since. The steps themselves, and all their writes, stay in scene order.
    struct TargetPlan {
        uint64_t frame = 0;
        const TagGrid* grid = nullptr;
        uint64_t gridVersion = 0;
        Vec3 position;
        ObjectRef held;
        int pick = 0;
        // What the step reads after the search: the target it fights (null
        // when none), where it stands and its Character; the agent as it was.
        GameObject* target = nullptr;
        Vec3 targetPosition;
        Character* victim = nullptr;
        bool agentStopped = true;
        bool agentSettled = false;  // heading for agentDestination, on its planned path
        Vec3 agentDestination;
        float stoppingDistance = 0;
    };

    // What the step last wrote, so that a frame that would write the same
    // again writes nothing. Only this behaviour writes any of it.
    struct Written {
        bool healthShown = false;
        bool barTurned = false;
        bool sliderSet = false;
        bool markerShown = false;  // start hides it
        bool faced = false;
        // "Attacking" on every controller that has it: -1 unknown, else 0 or 1.
        signed char attacking = -1;
        signed char dustPlaying = -1;  // -1 unknown
        float sliderValue = 0;
        Vec3 facedFrom, facedPoint;
        Quat facedRotation;
        ObjectRef victimObject, castleObject;
        Character* victim = nullptr;
        Castle* castle = nullptr;
        Vec3 barUnitPosition, barCamera;
        Quat barUnitRotation;
    };

public:
    void fields(Fields& f) override;
    void start() override;
    void update() override;

    // The fields come in the order the per-frame step reads them: it runs
    // on every unit every frame, and waits on memory far more than it
    // computes, so what it reads lies together.

    // Set per troop template.
    float lives = 100;
    float damage = 10;
    float minAttackDistance = 10;
    float castleStoppingDistance = 1.5f;
    std::string attackTag;
    SoundRef attackSound;

    // Set at run time.
    bool selected = false;
    bool goingToClickedPos = false;
    bool wizardSpawns = false;
    float startLives = 0;
    ObjectRef currentTarget;  // may hold a removed unit
    ObjectRef castle;         // may hold a removed castle
    Vec3 castleAttackPosition;
    NavAgent* agent = nullptr;
    std::vector<ComponentRef<Animator>> animators;
    ComponentRef<ParticleEffect> dustEffect;  // on the child "dust", if any

private:
    bool ready_ = false;
    bool firstHasAttacking_ = false;  // the first controller has "Attacking"
    bool dustLoops_ = false;          // only play and stop change a looping effect
    AudioSource* audio_ = nullptr;
    TargetPlan plan_;
    Written written_;

public:
    // Set per troop template.
    int addGold = 0;
    std::string attackCastleTag;
    TemplateRef dieParticles;
    bool wizard = false;
    ObjectRef spawnEffect;  // an object of the wizard's own tree with a ParticleEffect
    TemplateRef skeleton;
    int skeletonAmount = 0;
    float newSkeletonsWaitTime = 5;

    // Set at run time.
    std::vector<GameObject*> enemies;  // the latest literal scan for attackTag
    ObjectRef health;
    ObjectRef healthbar;
    ObjectRef selectedObject;
    float defaultStoppingDistance = 0;
    Vec3 targetPosition;

    void findClosestCastle();
    // True when the step's plan holds: the target, its place and the agent
    // as planned are as they are now.
    bool findCurrentTarget();
    void checkForClickedPosition();
    Sequence spawnSkeletons();
    void spawnSkeleton();

    // False when the template lacks a required part: the unit then stands inert.
    bool ready() const { return ready_; }

    // The rules to the letter: the scan of every foe in scene order, and
    // every write of every frame even where it changes nothing. Kept to check
    // the grid search, the skipped writes and the threads against: the same
    // battle, frame by frame.
    static bool literalRules;

private:
    bool checkParts();
    Animator* animatorAt(size_t i) const;
    void setAllAnimators(const std::string& parameter, bool value);
    bool firstAnimatorBool(const std::string& parameter) const;
    Slider* healthSlider() const;
    ParticleEffect* spawnParticles() const;
    bool quarryInReach() const;
    void die();
    void updateDust();

    static void planTargets(Scene& scene, std::vector<std::string>& gridTags);
    void planStep(const TagGrid& grid, uint64_t frame);
    bool takePlan(const TagGrid& foes, Vec3 pos);

    void showHealth(GameObject& self);
    void setDestination(Vec3 p, bool planned);
    void face(GameObject& self, Vec3 pos, Vec3 point);
    void setAttacking(bool value);
    Character* victim(GameObject& target);
    Castle* castleOf(GameObject& c);

    ComponentRef<Slider> slider_;
};

}  // namespace bf
