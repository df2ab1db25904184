/*
 * Builds the services, replaces scenes and drives each frame through its passes in a fixed order.
 * loadScene() only notes an index, which frame() acts on once the passes are over, so the scene
 * they work on stays alive until then. loadSceneNow() and loadSceneFile() replace the scene at
 * once through replaceScene() and so must not be called from inside a pass. A file that cannot be
 * read or is not JSON is turned down before the old scene is touched.
 */
#include "platform/engine/engine.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ads/offline_ad_network.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/job_pool.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/replays.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_list.h"
#include "platform/engine/templates.h"
#include "platform/engine/tween.h"
#include "platform/headless/headless_backend.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/event_system.h"
#include "platform/ui/gui.h"

namespace bf {

// Physics may fall behind on a slow frame; beyond this many steps per frame
// the simulation slows down instead of spiralling.
static constexpr int kMaxPhysicsSteps = 8;

// The argument is moved into config_, which is declared first and so is ready for the members
// after it; they must read config_, not config. The replay folder is the sibling of the
// preferences file: "save/prefs.json" gives "save/replays".
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      registry_(std::make_unique<Registry>()),
      input_(std::make_unique<Input>()),
      random_(std::make_unique<Random>(config_.seed)),
      templates_(std::make_unique<TemplateLibrary>(config_.assetsDir)),
      scenes_(std::make_unique<SceneList>(config_.assetsDir)),
      gui_(std::make_unique<Gui>()),
      jobs_(std::make_unique<JobPool>(config_.threads)),
      tweens_(std::make_unique<Tweens>()),
      events_(std::make_unique<EventSystem>()),
      backend_(std::make_unique<HeadlessBackend>(config_.screenWidth, config_.screenHeight)),
      ads_(std::make_unique<OfflineAdNetwork>(config_.adsEnabled, config_.assetsDir + "/ads/house_ads.json")),
      // Replays live beside the stored preferences.
      replays_(std::make_unique<Replays>(
          (std::filesystem::path(config_.prefsPath.empty() ? Preferences::defaultPath() : config_.prefsPath)
               .parent_path() /
           "replays")
              .string())) {
    // Lets the event system ask whether an ad lies under the pointer.
    events_->setOverlay([this](Vec2 p) { return ads_->coversPointer(p); });
    // Component types are registered before templates are loaded and copied and before a scene is
    // built.
    registerEngineComponents(*registry_);
    applyGameRegistration(*registry_);
    templates_->loadAll();
    scenes_->load();
    {
        // Each template is copied once now, so that a damaged one is
        // reported at start, not when the battle first spawns it.
        Scene scratch(*this);
        // scene_ is still null here, so nothing these copies run may call Engine::scene(). The
        // scratch scene is gone before the real one is made.
        checkTemplates(scratch, templates_->library());
    }
    scene_ = std::make_unique<Scene>(*this);
}

// The scene goes first, while the services its objects may still use exist.
Engine::~Engine() { scene_.reset(); }

Preferences& Engine::prefs() {
    // Made on first use; the constructor only works out the path.
    if (!prefs_) prefs_ = std::make_unique<Preferences>(config_.prefsPath);
    return *prefs_;
}

Input& Engine::deviceInput() { return replays_->playing() ? replays_->viewerInput() : *input_; }

void Engine::setBackend(std::unique_ptr<Backend> b) { backend_ = std::move(b); }

int Engine::screenWidth() const { return backend_->width(); }
int Engine::screenHeight() const { return backend_->height(); }

void Engine::loadScene(int buildIndex) {
    if (!scenes_->has(buildIndex)) {
        log::error("no scene with build index {}; staying in the current scene", buildIndex);
        return;
    }
    // A second request in the same frame replaces the first, while one for an unknown index leaves
    // the earlier request standing.
    requestedIndex_ = buildIndex;
}

bool Engine::loadSceneNow(int buildIndex) {
    std::string path = scenes_->path(buildIndex);
    if (path.empty()) {
        log::error("no scene with build index {}; staying in the current scene", buildIndex);
        return false;
    }
    return replaceScene(path, buildIndex);
}

bool Engine::loadSceneFile(const std::string& path, int buildIndex) { return replaceScene(path, buildIndex); }

bool Engine::replaceScene(const std::string& path, int index) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::error("{}: cannot be read; staying in the current scene", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Checks the syntax without throwing, while the old scene can still go on. Past this point
    // there is no way back to it.
    if (!nlohmann::json::accept(text)) {
        loadSceneText(*scene_, text, path);  // only reports where the JSON breaks
        log::error("{}: not loaded; staying in the current scene", path);
        return false;
    }
    // Objects that outlive a scene change are taken out before the old scene is destroyed, then
    // handed to the new one before its file is loaded.
    auto kept = scene_->takeKept();
    scene_.reset();
    // These services outlive the scene, so what they hold from it is dropped before the next one
    // is built; held input is released too.
    tweens_->clear();
    events_->reset();
    gui_->beginPass();
    input_->releaseAll();
    scene_ = std::make_unique<Scene>(*this);
    scene_->adopt(std::move(kept));
    currentIndex_ = index;
    // Drops a request made before this load. Doing it ahead of the loading keeps a request that
    // the new scene makes while it loads.
    requestedIndex_ = -1;
    // Both clocks start again with the scene, but frameCount and timeScale carry over: a game
    // paused with scale 0 stays paused unless something sets it back.
    time_.time = 0;
    time_.unscaledTime = 0;
    physicsAccumulator_ = 0;
    replays_->beforeSceneLoad(*this, index);
    LoadResult r = loadSceneText(*scene_, text, path);
    // Problems in the content do not bring the old scene back: even when this returns false, the
    // new scene is the current one.
    if (!r.errors.empty()) log::warning("{}: loaded with {} problem(s)", path, r.errors.size());
    return r.ok;
}

void Engine::frame(double unscaledDt) {
    // The replay code may change the step, so everything below must use the returned value.
    unscaledDt = replays_->beforeStep(*this, unscaledDt);
    time_.unscaledDeltaTime = static_cast<float>(unscaledDt);
    // With a timeScale of 0 the passes still run, but with a step of zero.
    time_.deltaTime = static_cast<float>(unscaledDt * time_.timeScale);
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledDt;
    ++time_.frameCount;

    Scene& s = *scene_;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    Clock::time_point mark = begin;
    // Stores the milliseconds since the last mark and moves the mark on, so the passes follow one
    // another without gaps and add up to the total. Work between two laps counts toward the later
    // one: tweens are part of `sequences`.
    auto lap = [&mark](double& into) {
        const Clock::time_point now = Clock::now();
        into = std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
    };
    FrameTimings& t = timings_;
    // The clock is set before the starts because a sequence begun in start() runs at once up to
    // its first wait.
    s.scheduler().setClock(time_.frameCount, time_.time, time_.unscaledTime);
    s.runStarts();
    ads_->frame(*this, unscaledDt);
    // Comes before the updates, so they see the effect of a click in the same frame.
    events_->process(s, *input_);
    lap(t.starts);
    s.runUpdatePrepasses();
    lap(t.prepasses);
    s.runUpdateSteps();
    lap(t.updates);
    s.scheduler().tick(time_.frameCount, time_.time, time_.unscaledTime);
    tweens_->update(time_.deltaTime);
    lap(t.sequences);
    s.nav().update(s, time_.deltaTime);
    lap(t.navigation);
    // Time is saved up and spent in whole steps: 0.05 s at a step of 0.02 runs two and carries
    // 0.01 over. The small tolerance below accepts a sum that rounding left just short of a step,
    // and a step of zero runs no physics.
    physicsAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double fixed = time_.fixedDeltaTime;
    while (fixed > 0 && physicsAccumulator_ + 1e-7 >= fixed && steps < kMaxPhysicsSteps) {
        s.physics().step(static_cast<float>(fixed));
        physicsAccumulator_ -= fixed;
        ++steps;
    }
    // At the limit, a backlog of more than one step is dropped. A frame of 0.5 s runs 8 steps of
    // 0.02, or 0.16 s, and the other 0.34 s is never simulated.
    if (steps == kMaxPhysicsSteps && physicsAccumulator_ > fixed) physicsAccumulator_ = 0;
    lap(t.physics);
    s.runLateUpdates();
    lap(t.late);
    gui_->beginPass();
    s.runGui();
    lap(t.gui);
    s.flushRemovals();
    lap(t.removals);
    t.total = std::chrono::duration<double, std::milli>(mark - begin).count();
    replays_->afterStep(*this);
    replays_->endOfFrame(*this);
    if (requestedIndex_ >= 0) {
        int idx = requestedIndex_;
        // Cleared before loading, so that a load that fails is not tried again every frame.
        requestedIndex_ = -1;
        // Loading takes visible time (the navigation bake): show this frame,
        // with whatever loading indicator it turned on, before the old scene goes.
        if (backend_->windowed()) backend_->present(*this);
        // If the load succeeds, `s` refers to a destroyed scene from here on; use scene_ instead.
        loadSceneNow(idx);
    }
    // Runs after a requested load, so the callback already sees the new scene.
    if (afterFrame_) afterFrame_();
}

}  // namespace bf
