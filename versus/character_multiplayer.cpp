/*
 * Drives one unit of the two-player battle: it walks to the enemy castle, fights enemies that come
 * near and obeys clicked walk orders. Each update first carries out the order stored in
 * destination, then looks for clicks, targets and a castle, and last picks the order for the next
 * frame. Fighters take lives straight from each other, and a unit below 1 life removes itself in
 * die after telling the army commands. The side's tags and the commander come from
 * CharacterManagerMultiplayer. Without the parts that checkParts demands, ready_ stays false and
 * the unit does nothing.
 */
#include "versus/character_multiplayer.h"

#include <charconv>
#include <limits>

#include "battle/castle.h"
#include "battle/unit_rules.h"
#include "controls/mobile_multiplayer.h"
#include "platform/anim/animator.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/slider.h"
#include "shared/names.h"
#include "shared/tags.h"
#include "versus/character_manager_multiplayer.h"
#include "versus/players.h"

namespace bf {

namespace {

constexpr const char* kAttacking = "Attacking";
// A walk order counts as done this much beyond the agent's stopping distance.
constexpr float kArrivalMargin = 1.0f;
// Single-player bowmen stop this far short of a clicked point.
constexpr float kArcherWalkStoppingDistance = 2.0f;
constexpr float kDeathEffectHeight = 2.0f;
// The agent stands still below this squared speed.
constexpr float kStill = 1e-10f;

// A castle's number is its object's name, read as a decimal integer.
bool castleNumber(const std::string& name, int& out) {
    // The whole name must be digits, with an optional minus: "12" is accepted, while "12a", an
    // empty name and a number too large for int are refused.
    auto r = std::from_chars(name.data(), name.data() + name.size(), out);
    return r.ec == std::errc{} && r.ptr == name.data() + name.size();
}

Castle* castleOf(const ObjectRef& r) {
    GameObject* o = r.get();
    return o ? o->get<Castle>() : nullptr;
}

}  // namespace

void CharacterMultiplayer::fields(Fields& f) {
    f.field("lives", lives);
    f.field("damage", damage);
    f.field("minAttackDistance", minAttackDistance);
    f.field("castleStoppingDistance", castleStoppingDistance);
    f.field("dieParticles", dieParticles);
    f.field("unitType", unitType);
    f.field("healthBarFill", healthBarFill);
    f.field("attackTag", attackTag);
    f.field("attackCastleTag", attackCastleTag);
}

void CharacterMultiplayer::operations(Operations& o) {
    o.op("RpcResumeAgent", [this] { RpcResumeAgent(); });
    o.opInt("RpcChangeDestination", [this](int d) { RpcChangeDestination(d); });
}

// Collects everything that is lacking before logging, so one message names it all. The references
// to the animator, health bar and selection ring are set only when nothing is lacking.
bool CharacterMultiplayer::checkParts() {
    GameObject& self = gameObject();
    std::string missing;
    auto lack = [&](const std::string& what) { missing += (missing.empty() ? "" : ", ") + what; };
    Animator* a = self.get<Animator>();
    if (!a || !a->hasParameter(kAttacking)) lack("an Animator with \"Attacking\"");
    agent = self.get<NavAgent>();
    if (!agent) lack("a NavAgent");
    GameObject* h = self.child(names::kHealth);
    GameObject* bar = h ? h->child(names::kHealthbar) : nullptr;
    if (!h) lack("child \"Health\"");
    else if (!bar || !bar->get<Slider>()) lack("child \"Healthbar\" with a Slider under \"Health\"");
    GameObject* marker = self.child(names::kSelectedObject);
    if (!marker) lack("child \"selected object\"");
    if (!missing.empty()) {
        log::error("CharacterMultiplayer '{}' lacks {}: the unit stays inert", self.name(), missing);
        return false;
    }
    animator = ComponentRef<Animator>(a);
    health = h;
    healthbar = bar;
    selectedObject = marker;
    return true;
}

void CharacterMultiplayer::start() {
    selected = false;
    goingToClickedPos = false;
    ready_ = checkParts();
    if (!ready_) return;
    health->setActive(true);
    selectedObject->setActive(false);
    // lives at this moment counts as full health, so it must hold its starting value before start
    // runs.
    healthbar->get<Slider>()->setMaxValue(lives);
    // Kept because a walk order may change the agent's distance; RpcResumeAgent puts this one
    // back.
    defaultStoppingDistance = agent->stoppingDistance;
}

void CharacterMultiplayer::update() {
    if (!ready_) return;
    // Killed after its own step last frame (by a unit that acted later, or
    // by the bomb): it dies now without striking again. A unit killed
    // earlier in this frame still strikes and dies at the end of its step.
    // Either way both fighters strike in the same frames, whichever of the
    // two the frame steps first.
    if (killedLastFrame_) return die();
    GameObject& self = gameObject();
    const float dt = engine().time().deltaTime;
    const Vec3 pos = self.position();

    // 1. Health bar, always shown, turned away from the camera.
    if (GameObject* h = health.get())
        if (Camera* cam = Camera::main(scene())) h->lookAt(pos * 2.0f - cam->gameObject().position());
    if (GameObject* bar = healthbar.get())
        if (auto* s = bar->get<Slider>()) s->setValue(lives);

    // Show the selection ring while selected.
    if (GameObject* m = selectedObject.get()) m->setActive(selected);

    // 3. Act on the order decided last frame.
    switch (destination) {
    // The orders are 1 fight the current target, 2 walk to the castle, 3 walk to the clicked point
    // and 4 strike the castle.
    case 1:
        if (GameObject* target = currentTarget.get(); target && !goingToClickedPos) {
            agent->setDestination(currentTargetPosition);
            if (distance(currentTargetPosition, pos) <= agent->stoppingDistance) {
                // The unit's own height is used for the point, so it turns without tilting towards
                // a higher or lower target.
                self.lookAt({currentTargetPosition.x, pos.y, currentTargetPosition.z});
                RpcSetAnimation(kAttacking, true);
                // damage is per second: 20 over a step of 0.05 takes 1 life. The victim is not
                // removed here; it notices its own lives.
                if (auto* victim = target->get<CharacterMultiplayer>()) victim->lives -= dt * damage;
            }
        }
        break;
    case 4:
        if (Castle* c = castleOf(castle)) {
            if (castleInReach()) {
                agent->stop();
                RpcSetAnimation(kAttacking, true);
            }
            const Vec3 cp = castle->position();
            self.lookAt({cp.x, pos.y, cp.z});
            c->lives -= dt * damage;
        }
        break;
    case 3:
        agent->setDestination(clickedPosition);
        RpcSetAnimation(kAttacking, false);
        break;
    case 2:
        agent->setDestination(castleAttackPosition);
        agent->resume();
        RpcSetAnimation(kAttacking, false);
        break;
    default: break;
    }

    // A walk order from a click.
    checkForClickedPosition();

    // 5-6. The enemy to fight.
    enemies.clear();
    for (GameObject* e : scene().findWithTag(attackTag)) enemies.emplace_back(e);
    // When no target is chosen the old reference stays; if that unit has been removed it reads as
    // null below.
    if (GameObject* t = rules::chooseTarget(scene(), attackTag, pos, currentTarget.get())) currentTarget = t;
    if (GameObject* t = currentTarget.get()) currentTargetPosition = t->position();

    // 7. The castle, only while the last one is gone.
    if (!castle.live()) {
        // Searched for when there is no live castle, so a unit keeps its castle until that one
        // falls and then moves on to the nearest one left.
        if (GameObject* c = rules::nearestWithTag(scene(), attackCastleTag, pos)) {
            int number = 0;
            if (castleNumber(c->name(), number)) RpcSetClosestCastle(c->position(), number);
            else
                log::once("castle-number:" + c->name(), "castle '{}' is not named by a number: units cannot take it",
                          c->name());
        }
    }

    // 8. The next order.
    if (goingToClickedPos) {
        CharacterManagerMultiplayer* cmd = command();
        const bool selecting = cmd && cmd->selectionMode;
        // During a walk order no enemy or castle is considered. It ends once the agent stands
        // still and is either close enough, within 3 for a stopping distance of 2, or the player
        // has left selection mode. Without the second case a unit blocked far from the point would
        // wait there.
        const bool still = agent->velocity().sqrLength() < kStill;
        if (still && (distance(self.position(), clickedPosition) < agent->stoppingDistance + kArrivalMargin || !selecting))
            RpcResumeAgent();
    } else if (GameObject* t = currentTarget.get(); t && distance(t->position(), self.position()) < minAttackDistance) {
        // The castle order is still checked again here, so if the castle falls or is out of reach
        // the order becomes 2, and the next step can turn to the enemy.
        if (destination == 4) decideCastleOrder();  // an enemy does not break off a castle strike
        else if (destination != 1) RpcChangeDestination(1);
        // The enemy is near enough to chase but not to hit, so the unit must not swing while it
        // closes in.
        if (distance(t->position(), self.position()) > agent->stoppingDistance && attacking())
            RpcSetAnimation(kAttacking, false);
    } else {
        decideCastleOrder();
    }

    // Below 1 lives the unit dies.
    if (lives < 1.0f) die();
}

// Relies on late steps running after the updates of all units, so it also sees damage dealt by
// units that acted later in the frame.
void CharacterMultiplayer::lateUpdate() { killedLastFrame_ = ready_ && lives < 1.0f; }

// Changes the order only when it differs. RpcChangeDestination also resumes the agent, which would
// undo the stop made while striking the castle.
void CharacterMultiplayer::decideCastleOrder() {
    const int next = castleInReach() ? 4 : 2;
    if (destination != next) RpcChangeDestination(next);
}

// Measures to castleAttackPosition and adds the castle's size: a stopping distance of 3 and a size
// of 5 reach 8, the limit included. With no castle the answer is false, which leads to order 2.
bool CharacterMultiplayer::castleInReach() const {
    Castle* c = castleOf(castle);
    return c && distance(gameObject().position(), castleAttackPosition) <= castleStoppingDistance + c->size;
}

bool CharacterMultiplayer::attacking() const {
    Animator* a = animator.get();
    return a && a->getBool(kAttacking);
}

// Null for a unit without a commander, or one whose commander is gone; such a unit fights on but
// takes no clicks.
CharacterManagerMultiplayer* CharacterMultiplayer::command() const {
    GameObject* o = commander.get();
    return o ? o->get<CharacterManagerMultiplayer>() : nullptr;
}

// Each selected unit reads the click for itself, so they all head for the same point. With the
// touch panel shown, a primary press in its move mode is the order; otherwise it is a secondary
// press. Only a hit on the battle ground counts.
void CharacterMultiplayer::checkForClickedPosition() {
    if (!selected) return;
    GameObject* player = commander.get();
    CharacterManagerMultiplayer* cmd = command();
    if (!player || !cmd) return;
    // Orders come from the commanding player's half of the screen only.
    const InputView in = versus::playerInput(*player);
    GameObject* panel = versus::hudObject(*player, names::kMobileMultiplayer);
    auto* touch = panel && panel->activeInHierarchy() ? panel->get<MobileMultiplayer>() : nullptr;
    const bool desktopOrder = in.buttonPressed(PointerButton::Secondary) && !touch;
    const bool touchOrder = in.buttonPressed(PointerButton::Primary) && touch && touch->selectionModeMove;
    if (!desktopOrder && !touchOrder) return;
    Camera* cam = versus::playerCamera(*player);
    if (!cam) return;
    RaycastHit hit;
    if (!rules::pointerHit(scene(), *cam, in.pointer(), hit) || !hit.object->compareTag(tags::kBattleGround)) return;
    if (GameObject* marker = cmd->target.get()) {
        marker->setPosition(hit.point);
        marker->setActive(true);
    }
    goToClickedPosition(hit.point);
}

// Raising goingToClickedPos keeps the end of update from replacing order 3 at once. The agent gets
// the new point at the next step.
void CharacterMultiplayer::goToClickedPosition(Vec3 position) {
    clickedPosition = position;
    goingToClickedPos = true;
    RpcChangeDestination(3);
    // Only the single-player bowman stops short; the two-player one keeps its distance.
    if (gameObject().get("archer") && agent) agent->stoppingDistance = kArcherWalkStoppingDistance;
    if (attacking()) RpcSetAnimation(kAttacking, false);
}

// Stores the point to walk to, then finds the castle object by its number among those of the side
// opposing this unit's own tag. For a unit with neither player's tag only the point is set.
void CharacterMultiplayer::RpcSetClosestCastle(Vec3 attackPosition, int castleId) {
    castleAttackPosition = attackPosition;
    const char* enemyCastles = gameObject().compareTag(tags::kPlayer1Unit)   ? tags::kPlayer2Castle
                               : gameObject().compareTag(tags::kPlayer2Unit) ? tags::kPlayer1Castle
                                                                             : nullptr;
    if (!enemyCastles) return;
    const std::string wanted = std::to_string(castleId);
    for (GameObject* c : scene().findWithTag(enemyCastles))
        if (c->name() == wanted) castle = c;  // the last of several wins
}

// Zero leaves the order as it is but still sets the agent moving again.
void CharacterMultiplayer::RpcChangeDestination(int newDestination) {
    if (newDestination != 0) destination = newDestination;
    if (agent) agent->resume();
}

void CharacterMultiplayer::RpcSetAnimation(const std::string& animation, bool state) {
    if (animation.empty()) return;
    if (Animator* a = animator.get()) a->setBool(animation, state);
}

// Ends a walk order. destination stays 3 until the next update, which then chooses between the
// enemy and the castle.
void CharacterMultiplayer::RpcResumeAgent() {
    goingToClickedPos = false;
    if (!agent) return;
    agent->stoppingDistance = defaultStoppingDistance;
    agent->resume();
}

// The report goes out before the removal because it needs the unit's tag. Army commands whose
// camera is not shown are not told, so their counts do not change.
void CharacterMultiplayer::die() {
    GameObject& self = gameObject();
    const Vec3 p = self.position();
    if (dieParticles) scene().spawn(dieParticles, {p.x, p.y + kDeathEffectHeight, p.z}, self.rotation());
    for (CharacterManagerMultiplayer* cmd : CharacterManagerMultiplayer::inScene(scene()))
        if (versus::cameraShown(cmd->gameObject())) cmd->enemyUnitKilled(self.tag(), unitType);
    scene().remove(&self);
}

}  // namespace bf
