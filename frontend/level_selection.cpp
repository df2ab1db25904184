/*
 * Unlocks level buttons from stored progress and loads the scene of the chosen level. awake turns
 * the stored number into levelOpen, which start uses to position the strip and update uses to
 * enable buttons and hide their locks. Each frame also casts a ray from the pointer, and a primary
 * press that hits a collider plays the click sound.
 */
#include "frontend/level_selection.h"

#include <algorithm>
#include <string>

#include "frontend/main_menu.h"
#include "frontend/slider_menu.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/scrollbar.h"

namespace bf {

namespace {
constexpr const char* kLevelOpen = "LevelOpen";
}

void LevelSelection1::fields(Fields& f) {
    f.field("levels", levels);
    f.field("loading", loading);
    f.field("bsound", bsound);
}

void LevelSelection1::operations(Operations& o) {
    // Registers button0 to button19; n is captured by value, so each operation keeps its own
    // index.
    for (int n = 0; n < kLevels; ++n) o.op(("button" + std::to_string(n)).c_str(), [this, n] { button(n); });
    o.op("backbuttton", [this] { backbuttton(); });
}

// Only 0 and 21 are corrected in the store itself. Other odd values are clamped in levelOpen
// alone: a stored 55 gives 20 here while the store keeps 55.
void LevelSelection1::awake() {
    Preferences& prefs = engine().prefs();
    log::info("{}", prefs.getInt(kLevelOpen));
    if (prefs.getInt(kLevelOpen) == 0) prefs.setInt(kLevelOpen, 1);
    // Winning level 20 stores 21: all twenty open.
    if (prefs.getInt(kLevelOpen) == 21) prefs.setInt(kLevelOpen, 20);
    // A damaged or hand-edited store may hold anything: never unlock past
    // the twenty buttons, and level 1 is always open.
    levelOpen = std::clamp(prefs.getInt(kLevelOpen), 1, kLevels);
    log::info("levelOPn..... = {}", levelOpen);
}

void LevelSelection1::start() {
    createExitDialog(exitClass, exitClassObject);
    // The strip opens at the newest open level: a returning player need not
    // page past the levels already won.
    if (levels.size() < 2) return;
    // Maps level 1 to 0 and the last level to 1: with 20 levels and levelOpen 5 this is 4 / 19,
    // about 0.21.
    const float at = static_cast<float>(levelOpen - 1) / static_cast<float>(levels.size() - 1);
    for (GameObject* o : scene().allObjects())
        if (auto* strip = o->get<SliderMenu>()) {
            // The clamp matters when the list is shorter than levelOpen: 10 levels with 20 open
            // would give 19 / 9. The scrollbar gets the same value so that it agrees with the
            // strip.
            strip->k = std::clamp(at, 0.0f, 1.0f);
            if (GameObject* bar = strip->HorizontalScrollBar.get())
                if (auto* sb = bar->get<Scrollbar>()) sb->setValue(strip->k);
        }
}

void LevelSelection1::update() {
    if (engine().input().keyReleased("escape") && AndroidBridge::current().isAndroid()) backbuttton();

    // The list comes from scene data and may hold fewer entries than levelOpen. Buttons past this
    // count keep the state the scene gave them.
    const int open = std::min(levelOpen, static_cast<int>(levels.size()));
    for (int i = 0; i < open; ++i) {
        GameObject* level = levels[static_cast<size_t>(i)].get();
        if (!level) continue;
        if (Button* b = level->get<Button>()) b->setEnabled(true);
        if (GameObject* lock = level->firstChild()) {
            lockicon = lock->ref();
            lock->setActive(false);
        }
    }

    check = false;
    if (Camera* cam = Camera::main(scene())) {
        Ray ray = cam->screenPointToRay(engine().input().pointer());
        check = scene().physics().raycast(ray.origin, ray.direction, hit);
    }
    if (check && engine().input().buttonPressed(PointerButton::Primary)) {
        if (auto* source = gameObject().get<AudioSource>()) source->playOneShot(bsound);
        else log::once("LevelSelection1:audio", "LevelSelection1 on '{}': no audio source for the click sound",
                       gameObject().name());
    }
}

void LevelSelection1::button(int n) {
    if (GameObject* l = loading.get()) l->setActive(true);
    if (n >= 0 && n < static_cast<int>(levels.size()))
        if (GameObject* level = levels[static_cast<size_t>(n)].get())
            if (Image* img = level->get<Image>()) img->setEnabled(false);
    // Index 0 loads scene 3 and index 19 loads scene 22, so the level scenes must stay consecutive
    // in the build order.
    engine().loadScene(n + kFirstLevelScene);
}

// The target is relative, so it holds only while this scene sits two places after the main menu in
// the build order.
void LevelSelection1::backbuttton() { engine().loadScene(engine().currentSceneIndex() - 2); }

}  // namespace bf
