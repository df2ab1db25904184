#include "battle/character.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "battle/castle.h"
#include "battle/character_manager.h"
#include "battle/unit_rules.h"
#include "controls/mobile.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/job_pool.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/tag_grid.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_world.h"
#include "platform/render/particle_effect.h"
#include "platform/ui/slider.h"
#include "shared/names.h"
#include "shared/tags.h"

namespace bf {

namespace {

// Made once: every striking unit sets them on every controller every frame.
const std::string kAttacking = "Attacking";
const std::string kSpawning = "Spawning";
// A walk order counts as done this much beyond the agent's stopping distance.
constexpr float kArrivalMargin = 1.0f;
// Archers stop this far short of a clicked point.
constexpr float kArcherWalkStoppingDistance = 2.0f;
constexpr float kDeathEffectHeight = 2.0f;
// Units per piece of the target plan.
constexpr size_t kPlanGrain = 128;

// The template a unit came from, for messages: the nearest copy root above it.
std::string templateName(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (const Template* t = p->sourceTemplate()) return "template '" + t->name() + "'";
    return "placed in the scene";
}

// The same bits: a skipped write must be one that would have changed none.
template <class T>
bool same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The main camera, looked up once a frame for every hurt unit's health bar.
// The target prepass opens the frame's entry, so that it never outlives the
// scene; no behaviour switches cameras in the middle of the units' step.
struct FrameCamera {
    const Scene* scene = nullptr;
    uint64_t frame = 0;
    bool looked = false;
    Camera* camera = nullptr;
};
FrameCamera frameCamera;

Camera* mainCamera(Scene& s) {
    FrameCamera& c = frameCamera;
    if (Character::literalRules || c.scene != &s || c.frame != s.engine().time().frameCount) return Camera::main(s);
    if (!c.looked) {
        c.camera = Camera::main(s);
        c.looked = true;
    }
    return c.camera;
}

}  // namespace

void Character::fields(Fields& f) {
    f.field("lives", lives);
    f.field("damage", damage);
    f.field("minAttackDistance", minAttackDistance);
    f.field("castleStoppingDistance", castleStoppingDistance);
    f.field("addGold", addGold);
    f.field("attackTag", attackTag);
    f.field("attackCastleTag", attackCastleTag);
    f.field("dieParticles", dieParticles);
    f.field("attackSound", attackSound);
    f.field("wizard", wizard);
    f.field("spawnEffect", spawnEffect);
    f.field("skeleton", skeleton);
    f.field("skeletonAmount", skeletonAmount);
    f.field("newSkeletonsWaitTime", newSkeletonsWaitTime);
}

// Everything a unit needs from its template. One line names what is missing.
bool Character::checkParts() {
    GameObject& self = gameObject();
    std::string missing;
    auto lack = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };

    agent = self.get<NavAgent>();
    if (!agent) lack("a NavAgent");
    audio_ = self.get<AudioSource>();
    if (!audio_) lack("an AudioSource");

    std::vector<Animator*> found;
    self.getAllInChildren<Animator>(found);
    bool attacking = false;
    for (Animator* a : found) attacking = attacking || a->hasParameter(kAttacking);
    if (!attacking) lack("an Animator with \"Attacking\"");
    if (wizard && (found.empty() || !found.front()->hasParameter(kSpawning)))
        lack("\"Spawning\" on the first Animator (wizard)");

    GameObject* h = self.child(names::kHealth);
    GameObject* bar = h ? h->child(names::kHealthbar) : nullptr;
    if (!h) lack("child \"Health\"");
    else if (!bar) lack("child \"Healthbar\" under \"Health\"");
    else if (!bar->get<Slider>()) lack("a Slider on \"Healthbar\"");
    GameObject* marker = self.child(names::kSelectedObject);
    if (!marker) lack("child \"selected object\"");

    if (!missing.empty()) {
        log::error("Character '{}' ({}) lacks {}: the unit stays inert", self.name(), templateName(self), missing);
        return false;
    }
    animators.clear();
    for (Animator* a : found) animators.emplace_back(a);
    firstHasAttacking_ = found.front()->hasParameter(kAttacking);
    health = h;
    healthbar = bar;
    slider_ = bar->get<Slider>();
    selectedObject = marker;
    return true;
}

bool Character::literalRules = false;

void Character::start() {
    Scene& s = scene();
    s.addUpdatePrepass("Character targets",
                       [&s, tags = std::make_shared<std::vector<std::string>>()] { planTargets(s, *tags); });
    selected = false;
    goingToClickedPos = false;
    written_ = {};
    ready_ = checkParts();
    if (!ready_) return;

    health->setActive(false);
    selectedObject->setActive(false);
    healthSlider()->setMaxValue(lives);
    startLives = lives;
    defaultStoppingDistance = agent->stoppingDistance;

    findClosestCastle();

    if (GameObject* dust = gameObject().child(names::kDust)) dustEffect = dust->get<ParticleEffect>();
    if (ParticleEffect* dust = dustEffect.get()) dustLoops_ = dust->looping;
    if (wizard) startSequence(spawnSkeletons());
}

void Character::update() {
    if (!ready_) return;
    GameObject& self = gameObject();
    if (!std::isfinite(lives)) return self.removeForNonFinite("strength");
    const float dt = engine().time().deltaTime;

    // 1. Castle.
    if (!castle.live()) findClosestCastle();

    // 2. Health bar: shown from the first hurt on, turned away from the camera.
    if (lives != startLives) showHealth(self);

    // 3. Selection marker, for the player's units only.
    if (self.compareTag(tags::kKnight) && (literalRules || selected != written_.markerShown))
        if (GameObject* m = selectedObject.get()) {
            m->setActive(selected);
            written_.markerShown = selected;
        }

    // Pick the foe to fight.
    const bool planned = findCurrentTarget();

    // 5. Exactly one of: walk order, quarry in reach, march on the castle.
    // A planned step knows the target's place and the agent's state without
    // looking at them again; only this step changes the agent until the
    // crowd moves.
    const Vec3 pos = self.position();
    GameObject* target = planned ? plan_.target : currentTarget.get();
    bool running = planned && !plan_.agentStopped;  // the agent is known not to be stopped
    auto resume = [&] {
        if (!running || literalRules) agent->resume();
        running = true;
    };
    if (goingToClickedPos) {
        if (distance(pos, targetPosition) < agent->stoppingDistance + kArrivalMargin) {
            goingToClickedPos = false;
            agent->stoppingDistance = defaultStoppingDistance;
            if (!wizardSpawns) agent->resume();
        }
    } else if (target && distance(pos, planned ? plan_.targetPosition : target->position()) < minAttackDistance) {
        const Vec3 tpos = planned ? plan_.targetPosition : target->position();
        if (!wizardSpawns) resume();
        setDestination(tpos, planned);
        if (distance(pos, tpos) <= (planned ? plan_.stoppingDistance : agent->stoppingDistance)) {
            face(self, pos, {tpos.x, pos.y, tpos.z});
            // The sound is every frame, once per controller, as the strike.
            for (size_t i = 0; i < animators.size(); ++i) audio_->playOneShot(attackSound);
            setAttacking(true);
            if (Character* v = planned ? plan_.victim : victim(*target))
                v->lives -= dt * damage;
            else
                log::once("character-victim:" + target->name(), "'{}' is tagged '{}' but has no Character to strike",
                          target->name(), target->tag());
        } else if (!wizardSpawns) {
            setAttacking(false);
        }
    } else {
        if (!wizardSpawns) resume();
        setDestination(castleAttackPosition, planned);
        Castle* c = nullptr;
        if (GameObject* co = castle.get()) {
            c = castleOf(*co);
            if (!c)
                log::once("character-castle:" + co->name(), "'{}' is tagged '{}' but has no Castle to strike",
                          co->name(), co->tag());
        }
        if (c && distance(pos, castleAttackPosition) <= castleStoppingDistance + c->size) {
            agent->stop();
            running = false;
            setAttacking(true);
            c->lives -= dt * damage;
        } else if (!wizardSpawns) {
            resume();
            setAttacking(false);
        }
    }

    // 6. Death. The removal waits for the end of the frame, so 7 and 8 still run.
    if (lives < 1.0f) die();

    // Dust while attacking.
    updateDust();

    // A walk order from a click.
    checkForClickedPosition();
}

void Character::showHealth(GameObject& self) {
    Written& w = written_;
    GameObject* h = nullptr;
    if (literalRules || !w.healthShown) {
        h = health.get();
        if (h) {
            h->setActive(true);
            w.healthShown = true;
        }
    }
    // The bar's turn follows from the unit's pose and the camera's place
    // alone: the same three give the same turn.
    if (Camera* cam = mainCamera(scene())) {
        const Vec3 p = self.position(), camera = cam->gameObject().position();
        const Quat r = self.rotation();
        if (literalRules || !w.barTurned || !same(p, w.barUnitPosition) || !same(r, w.barUnitRotation) ||
            !same(camera, w.barCamera)) {
            if (!h) h = health.get();
            if (h) {
                h->lookAt(p * 2.0f - camera);
                w.barTurned = true;
                w.barUnitPosition = p;
                w.barUnitRotation = r;
                w.barCamera = camera;
            }
        }
    }
    if (literalRules || !w.sliderSet || !same(lives, w.sliderValue))
        if (Slider* s = healthSlider()) {
            s->setValue(lives);
            w.sliderSet = true;
            w.sliderValue = lives;
        }
}

// The agent already heading for exactly this point, on the path planned for
// it, would take it as it is: nothing to tell it.
void Character::setDestination(Vec3 p, bool planned) {
    if (literalRules) return void(agent->setDestination(p));
    if (planned) {
        if (plan_.agentSettled && same(plan_.agentDestination, p)) return;
    } else if (const NavAgent& a = *agent; a.hasDestination_ && same(a.destination_, p) && same(a.plannedFrom_, p) &&
               a.world && a.world == &scene().nav()) {
        return;
    }
    agent->setDestination(p);
}

// Turning a unit that stands where it stood toward the point it faced
// already, and that nothing else turned since, would give the same turn.
void Character::face(GameObject& self, Vec3 pos, Vec3 point) {
    Written& w = written_;
    if (!literalRules && !self.parent() && w.faced && same(pos, w.facedFrom) && same(point, w.facedPoint) &&
        same(self.rotation(), w.facedRotation))
        return;
    self.lookAt(point);
    w.faced = true;
    w.facedFrom = pos;
    w.facedPoint = point;
    w.facedRotation = self.rotation();
}

// Only this behaviour sets "Attacking": while every controller holds the
// value already, setting it again changes nothing.
void Character::setAttacking(bool value) {
    if (!literalRules && written_.attacking == static_cast<int>(value)) return;
    setAllAnimators(kAttacking, value);
    written_.attacking = value;
}

namespace {
// A unit's behaviours stay on it while it lives: the first component of a
// kind found on an object stays its first, so it is looked up once per object.
template <class T>
T* keptComponent(GameObject& o, ObjectRef& heldObject, T*& held) {
    const ObjectRef ref(&o);
    if (!(heldObject == ref) || !held) {
        heldObject = ref;
        held = o.get<T>();
    }
    return held;
}
}  // namespace

Character* Character::victim(GameObject& target) {
    if (literalRules) return target.get<Character>();
    return keptComponent(target, written_.victimObject, written_.victim);
}

Castle* Character::castleOf(GameObject& c) {
    if (literalRules) return c.get<Castle>();
    return keptComponent(c, written_.castleObject, written_.castle);
}

void Character::findClosestCastle() {
    if (GameObject* c = rules::nearestWithTag(scene(), attackCastleTag, gameObject().position())) {
        castle = c;
        castleAttackPosition = c->position();
    }
}

void Character::planTargets(Scene& scene, std::vector<std::string>& gridTags) {
    const uint64_t frame = scene.engine().time().frameCount;
    frameCamera = {&scene, frame, false, nullptr};
    if (literalRules) return;
    // The foes' grids are built first, on one thread: building reads every
    // member's pose, after which reading one writes nothing and the units
    // can be planned side by side. A unit whose tag has no grid yet, or
    // whose pose is stale, is planned here afterwards.
    std::vector<const TagGrid*> grids;
    for (const std::string& tag : gridTags) grids.push_back(&scene.tagGrid(tag));
    const std::vector<Behaviour*>& all = scene.behavioursOfType(kTypeName);
    std::atomic<bool> left{false};
    scene.engine().jobs().forEach(all.size(), kPlanGrain, [&](size_t begin, size_t end) {
        constexpr size_t kAhead = 8;  // units lie scattered in memory
        bool missed = false;
        for (size_t i = begin; i < end; ++i) {
            if (i + kAhead < end) __builtin_prefetch(all[i + kAhead]);
            if (i + kAhead / 2 < end) __builtin_prefetch(&all[i + kAhead / 2]->gameObject());
            auto* c = static_cast<Character*>(all[i]);
            c->plan_.frame = 0;
            if (!c->started() || !c->enabled() || !c->ready_ || !c->gameObject().activeInHierarchy()) continue;
            size_t k = 0;
            while (k < gridTags.size() && gridTags[k] != c->attackTag) ++k;
            if (k == gridTags.size() || !c->gameObject().poseClean()) {
                missed = true;
                continue;
            }
            c->planStep(*grids[k], frame);
            missed = missed || c->plan_.frame == 0;
        }
        if (missed) left = true;
    });
    if (!left) return;
    for (Behaviour* b : all) {
        auto* c = static_cast<Character*>(b);
        if (c->plan_.frame == frame || !c->started() || !c->enabled() || !c->ready_ ||
            !c->gameObject().activeInHierarchy())
            continue;
        if (std::find(gridTags.begin(), gridTags.end(), c->attackTag) == gridTags.end())
            gridTags.push_back(c->attackTag);
        // Reading the poses here cleans them; the plan then reads clean ones.
        c->gameObject().position();
        if (GameObject* held = c->currentTarget.get()) held->position();
        c->planStep(scene.tagGrid(c->attackTag), frame);
    }
}

// Reads only: the unit's and its foes' poses (clean ones), the grid, the
// agent and the components of the chosen foe. Leaves the plan unmade when a
// pose it needs is stale.
void Character::planStep(const TagGrid& grid, uint64_t frame) {
    TargetPlan& p = plan_;
    const GameObject& self = gameObject();
    if (!self.poseClean()) return;
    p.grid = &grid;
    p.gridVersion = grid.version();
    p.position = self.position();
    p.held = currentTarget;
    GameObject* held = p.held.get();
    if (held && !held->poseClean()) return;
    p.pick = rules::chooseTargetIndex(grid, p.position, held != nullptr, held ? held->position() : Vec3{});
    p.target = p.pick >= 0 ? grid.object(p.pick) : held;
    if (p.target && !p.target->poseClean()) return;
    p.targetPosition = p.target ? p.target->position() : Vec3{};
    p.victim = p.target ? victim(*p.target) : nullptr;
    const NavAgent& a = *agent;
    p.agentStopped = a.isStopped();
    p.agentSettled = a.hasDestination_ && same(a.destination_, a.plannedFrom_) && a.world &&
                     a.world == &gameObject().scene().nav();
    p.agentDestination = a.destination_;
    p.stoppingDistance = a.stoppingDistance;
    p.frame = frame;
}

// The plan holds while the frame, the unit's place, its held target and the
// foes' grid are as they were: the grid's version stays only while no foe
// moved, so the target still stands where the plan saw it.
bool Character::takePlan(const TagGrid& foes, Vec3 pos) {
    const TargetPlan& p = plan_;
    return p.frame == engine().time().frameCount && p.grid == &foes && p.gridVersion == foes.version() &&
           same(p.position, pos) && p.held == currentTarget;
}

bool Character::findCurrentTarget() {
    const Vec3 pos = gameObject().position();
    if (literalRules) {
        scene().findWithTag(attackTag, enemies);
        float best = std::numeric_limits<float>::infinity();
        for (GameObject* o : enemies) {
            float d = distance(pos, o->position());
            if (!(d < best)) continue;  // everything the scene returns is live
            best = d;
            GameObject* held = currentTarget.get();
            if (!held || distance(pos, held->position()) > rules::kKeepTargetDistance) currentTarget = o;
        }
        return false;
    }
    const TagGrid& foes = scene().tagGrid(attackTag);
    if (takePlan(foes, pos)) {
        if (plan_.pick >= 0) currentTarget = foes.object(plan_.pick);
        return true;
    }
    GameObject* held = currentTarget.get();
    const int pick = rules::chooseTargetIndex(foes, pos, held != nullptr, held ? held->position() : Vec3{});
    if (pick >= 0) currentTarget = foes.object(pick);  // anything else keeps the target
    return false;
}

void Character::checkForClickedPosition() {
    if (!selected) return;
    Input& in = engine().input();
    const bool secondary = in.buttonPressed(PointerButton::Secondary);
    const bool primary = in.buttonPressed(PointerButton::Primary) && Mobile::selectionModeMove;
    // Only a press can be an order: the scene is searched for the touch
    // panel then, not by every selected unit every frame.
    if (!secondary && !primary) return;
    const bool touch = scene().find(names::kMobile) != nullptr;
    const bool desktopOrder = secondary && !touch;
    const bool touchOrder = primary && touch;
    if (!desktopOrder && !touchOrder) return;

    Camera* cam = Camera::main(scene());
    if (!cam) {
        log::once("character-no-camera", "no main camera: walk orders cannot be given");
        return;
    }
    RaycastHit hit;
    if (!rules::pointerHit(scene(), *cam, in.pointer(), hit)) return;
    if (!hit.object->compareTag(tags::kBattleGround)) return;

    agent->resume();  // even while a wizard is raising skeletons
    agent->setDestination(hit.point);
    targetPosition = hit.point;
    goingToClickedPos = true;
    if (gameObject().get("archer")) agent->stoppingDistance = kArcherWalkStoppingDistance;
    setAttacking(false);
    if (GameObject* marker = CharacterManager::target.get()) {
        marker->setPosition(hit.point);
        marker->setActive(true);
    }
}

Sequence Character::spawnSkeletons() {
    if (ParticleEffect* e = spawnParticles()) e->stop();
    for (;;) {
        while (firstAnimatorBool(kAttacking) || quarryInReach()) co_await wait(newSkeletonsWaitTime);

        wizardSpawns = true;
        agent->stop();
        if (Animator* a = animatorAt(0)) a->setBool(kSpawning, true);
        co_await wait(0.5);

        if (ParticleEffect* e = spawnParticles()) e->play();
        // A batch spreads over 2 seconds whatever its size.
        for (int i = 0; i < skeletonAmount; ++i) {
            spawnSkeleton();
            co_await wait(2.0 / skeletonAmount);
        }
        if (ParticleEffect* e = spawnParticles()) e->stop();
        co_await wait(0.5);

        wizardSpawns = false;
        if (Animator* a = animatorAt(0)) a->setBool(kSpawning, false);
        co_await wait(newSkeletonsWaitTime);
    }
}

void Character::spawnSkeleton() {
    Random& rnd = engine().random();
    const float r1 = rnd.range(1.0f, 2.0f);
    const float r2 = rnd.range(-0.5f, 0.5f);
    const Vec3 p = gameObject().position();
    scene().spawn(skeleton, {p.x + r1, p.y, p.z + r2}, Quat::identity());
}

void Character::die() {
    GameObject& self = gameObject();
    const Vec3 p = self.position();
    GameObject* manager = scene().find(names::kManager);
    if (!manager) log::once("character-no-manager", "no 'Manager' object: death effects stay at the scene root");
    if (dieParticles) scene().spawn(dieParticles, {p.x, p.y + kDeathEffectHeight, p.z}, self.rotation(), manager);
    // Whatever the unit's side. Held at the int's ends: a modded reward
    // paid often enough must not wrap the purse around.
    CharacterManager::gold = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(CharacterManager::gold) + addGold, INT_MIN, INT_MAX));
    scene().remove(&self);
}

void Character::updateDust() {
    ParticleEffect* dust = dustEffect.get();
    if (!dust) return;
    const bool attacking = firstAnimatorBool(kAttacking);
    signed char& known = written_.dustPlaying;
    const bool playing = !literalRules && dustLoops_ && known >= 0 ? known != 0 : dust->isPlaying();
    if (!attacking && !playing) {
        dust->play();
        known = 1;
    } else if (attacking && playing) {
        dust->stop();
        known = 0;
    } else {
        known = playing;
    }
}

bool Character::quarryInReach() const {
    GameObject* t = currentTarget.get();
    return t && distance(gameObject().position(), t->position()) < minAttackDistance;
}

Animator* Character::animatorAt(size_t i) const { return i < animators.size() ? animators[i].get() : nullptr; }

void Character::setAllAnimators(const std::string& parameter, bool value) {
    for (auto& a : animators)
        if (Animator* an = a.get()) an->setBool(parameter, value);
}

bool Character::firstAnimatorBool(const std::string& parameter) const {
    Animator* a = animatorAt(0);
    if (a && !literalRules && written_.attacking >= 0 && firstHasAttacking_ && &parameter == &kAttacking)
        return written_.attacking != 0;
    return a && a->getBool(parameter);
}

Slider* Character::healthSlider() const { return slider_.get(); }

ParticleEffect* Character::spawnParticles() const {
    GameObject* o = spawnEffect.get();
    return o ? o->get<ParticleEffect>() : nullptr;
}

}  // namespace bf
