#pragma once
// The engine: owns the current scene and the services behaviours use (time,
// input, randomness, preferences, templates, GUI, audio, screen), runs the
// frame loop and loads scenes by build index.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/math.h"

namespace bf {

class Scene;
class Input;
class Random;
class Preferences;
class TemplateLibrary;
class SceneList;
class Gui;
class JobPool;
class Backend;
class Tweens;
class Registry;
class EventSystem;
class AdSdk;
class Replays;

struct Time {
    float deltaTime = 0;          // scaled frame time
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f; // physics step
    double time = 0;              // scaled seconds since the scene started
    double unscaledTime = 0;      // real seconds since the scene started
    uint64_t frameCount = 0;      // frames since the process started
};

// Where the last frame's time went: wall-clock milliseconds of each pass on
// the game thread (a pass on worker threads counts until its last piece).
struct FrameTimings {
    double starts = 0, prepasses = 0, updates = 0, sequences = 0, navigation = 0, physics = 0, late = 0,
           gui = 0, removals = 0, total = 0;
};

struct EngineConfig {
    std::string assetsDir = BF_DEFAULT_ASSETS;
    std::string prefsPath;        // empty: the user's data directory
    uint64_t seed = 1;
    int screenWidth = 1280;
    int screenHeight = 720;
    bool adsEnabled = true;
    bool touch = false;
    // The game binary that runs side simulations (the win chance); empty:
    // none are run (headless runs, tests that do not ask for them).
    std::string simulatorPath;
    int threads = 1;  // worker threads for the passes that split (see job_pool.h)
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    Input& input() { return *input_; }
    // Where the devices write: the game's input, except while a replay plays
    // (then the replay drives the game and the devices drive the viewer).
    Input& deviceInput();
    Replays& replays() { return *replays_; }
    Random& random() { return *random_; }
    Preferences& prefs();
    TemplateLibrary& templates() { return *templates_; }
    SceneList& scenes() { return *scenes_; }
    Gui& gui() { return *gui_; }
    JobPool& jobs() { return *jobs_; }
    const FrameTimings& frameTimings() const { return timings_; }
    Tweens& tweens() { return *tweens_; }
    Registry& registry() { return *registry_; }
    EventSystem& events() { return *events_; }
    // The advertising SDK (the offline house-ad network); answers its
    // requests at the start of each frame.
    AdSdk& ads() { return *ads_; }

    // The backend draws, plays sound and reads devices; headless by default.
    Backend& backend() { return *backend_; }
    void setBackend(std::unique_ptr<Backend> b);

    int screenWidth() const;
    int screenHeight() const;

    // Scene loading. A request takes effect at the end of the frame; an
    // index with no scene is a logged error and the current scene goes on.
    void loadScene(int buildIndex);
    // Loads at once (start-up, tests). False on an unknown index or a bad file.
    bool loadSceneNow(int buildIndex);
    // Loads a scene file that is not in the scene list (tests, tools).
    bool loadSceneFile(const std::string& path, int buildIndex = -1);
    int currentSceneIndex() const { return currentIndex_; }

    // One whole frame of `unscaledDt` real seconds.
    void frame(double unscaledDt);

    void setTimeScale(float s) { time_.timeScale = s; }
    float timeScale() const { return time_.timeScale; }

    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Runs after every frame (the run report, scripted input use it).
    void setAfterFrame(std::function<void()> f) { afterFrame_ = std::move(f); }

private:
    bool replaceScene(const std::string& path, int index);

    EngineConfig config_;
    Time time_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<TemplateLibrary> templates_;
    std::unique_ptr<SceneList> scenes_;
    std::unique_ptr<Gui> gui_;
    FrameTimings timings_;
    std::unique_ptr<JobPool> jobs_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<AdSdk> ads_;
    std::unique_ptr<Replays> replays_;
    std::unique_ptr<Scene> scene_;
    int currentIndex_ = -1;
    int requestedIndex_ = -1;
    double physicsAccumulator_ = 0;
    bool quit_ = false;
    std::function<void()> afterFrame_;
};

}  // namespace bf
