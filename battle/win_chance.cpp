/*
 * Keeps a win estimate on screen in step with the troops on the field. Each frame the placement is
 * read from the scene and boiled down to one number, and a change in that number drops the running
 * battles and restarts the settling clock. After a quiet spell the estimator is started, then
 * polled frame by frame until its result can replace the dots. Zero stands for no placement
 * throughout, which also clears the display.
 */
#include "battle/win_chance.h"

#include <cmath>
#include <cstring>

#include "battle/character_manager.h"
#include "battle/win_chance_estimator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/replays.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/ui/text.h"
#include "shared/names.h"
#include "shared/tags.h"

namespace bf {

namespace {

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

// Hashes type and raw position bits in scene order, so the smallest move counts as a new
// placement. The copy needs Vec3 to begin with three 32-bit floats.
uint64_t fingerprint(const Deployment& d) {
    uint64_t h = 0xcbf29ce484222325ull ^ static_cast<uint64_t>(d.scene);
    for (const PlacedTroop& t : d.troops) {
        uint32_t bits[3];
        std::memcpy(bits, &t.position, sizeof bits);
        h = mix(mix(mix(mix(h, static_cast<uint64_t>(t.type)), bits[0]), bits[1]), bits[2]);
    }
    // The lowest bit is forced on so that a real placement can never hash to the 0 kept for an
    // empty one.
    return d.troops.empty() ? 0 : h | 1;
}

}  // namespace

WinChance::WinChance() = default;
// Defined here, where WinChanceEstimator is a complete type, as unique_ptr needs to delete it.
WinChance::~WinChance() = default;

void WinChance::fields(Fields& f) {
    f.field("text", text);
    f.field("playButton", playButton);
    f.field("settleSeconds", settleSeconds);
}

bool WinChance::estimating() const { return estimator_ && estimator_->running(); }

Deployment WinChance::deployment() const {
    Deployment d;
    d.scene = engine().currentSceneIndex();
    GameObject* manager = scene().find(names::kManager);
    CharacterManager* army = manager ? manager->get<CharacterManager>() : nullptr;
    if (!army) return d;
    for (GameObject* o : scene().findWithTag(tags::kKnight)) {
        const Template* t = o->sourceTemplate();
        if (!t) continue;
        // The index becomes the name of the button the simulated battle clicks, so it must follow
        // the order of army->troops. A knight matching no entry is left out.
        for (size_t i = 0; i < army->troops.size(); ++i)
            if (army->troops[i].deployableTroops.name == t->name()) {
                d.troops.push_back({static_cast<int>(i), o->position()});
                break;
            }
    }
    return d;
}

void WinChance::show(const std::string& s) {
    GameObject* o = text.get();
    if (!o) return;
    if (Text* t = o->getInChildren<Text>(true)) t->text = s;
    if (!o->activeSelf()) o->setActive(true);
}

void WinChance::hide() {
    if (GameObject* o = text.get(); o && o->activeSelf()) o->setActive(false);
}

void WinChance::update() {
    const std::string& binary = engine().config().simulatorPath;
    GameObject* play = playButton.get();
    const bool deploying = play && play->activeInHierarchy() && !engine().replays().playing();
    Deployment d = deploying ? deployment() : Deployment{};
    const uint64_t now = fingerprint(d);
    if (binary.empty() || now == 0) {
        if (estimator_) estimator_->cancel();
        // Forgetting both makes the same placement settle and be fought again when it returns.
        current_ = shownFor_ = 0;
        hide();
        return;
    }
    const double clock = engine().time().unscaledTime;
    if (now != current_) {
        // A new placement: wait until the player pauses, then estimate afresh.
        current_ = now;
        changedAt_ = clock;
        if (estimator_) estimator_->cancel();
    }
    if (!estimator_) estimator_ = std::make_unique<WinChanceEstimator>(binary);
    // With 0.4 s to settle, troops placed at 10.0 and 10.3 start the battles at about 10.7.
    if (shownFor_ != current_ && !estimator_->running() && clock - changedAt_ >= settleSeconds)
        estimator_->start(d, engine().config().seed);
    if (estimator_->running() && estimator_->poll()) {
        // Set even when no chance came out, so a placement without a result is not fought again
        // each frame.
        shownFor_ = current_;
        if (auto c = estimator_->chance())
            show("Win chance " +
                 std::to_string(static_cast<int>(std::lround(WinChanceEstimator::shown(*c, estimator_->battles()) * 100))) +
                 " %");
        else
            hide();
    }
    if (shownFor_ != current_) show("Win chance ...");
}

}  // namespace bf
