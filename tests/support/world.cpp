/*
 * Runs a real engine for tests, apart from other tests' saved data and logged lines. The
 * constructor chooses a preferences file, then clears the captured log and resets process values
 * before it creates the engine. Worlds in one process share a temporary folder, and a counter
 * gives each its own file unless the config names one. Time advances only through step, which run
 * and press also use.
 */
#include "tests/support/world.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "platform/engine/log.h"
#include "platform/engine/process_values.h"
#include "shared/game.h"

namespace bf::test {

std::string World::tempDir() {
    static std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("bannerfall-test-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id would hand its
        // stores to this one's tests.
        std::error_code ignored;
        std::filesystem::remove_all(d, ignored);
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

World::World(EngineConfig config) {
    static std::atomic<int> counter{0};
    if (config.prefsPath.empty())
        config.prefsPath = tempDir() + "/prefs-" + std::to_string(counter++) + ".db";
    prefsPath_ = config.prefsPath;
    log::setStderr(false);
    log::clearCapture();
    installGame();
    values::resetAll();
    engine_ = std::make_unique<Engine>(config);
}

World::~World() { engine_.reset(); }

void World::step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) engine_->frame(dt);
}

// The small subtraction absorbs division error: 0.14 / 0.02 comes out just above 7, and ceil alone
// would run 8 frames.
void World::run(double seconds, double dt) { step(static_cast<int>(std::ceil(seconds / dt - 1e-9)), dt); }

void World::press(PointerButton b, Vec2 at, double dt) {
    Input& in = engine_->input();
    in.beginFrame();
    in.setPointer(at);
    in.setButton(b, true);
    step(1, dt);
    in.beginFrame();
    in.setButton(b, false);
}

GameObject* World::object(const std::string& name, Vec3 pos) {
    GameObject* o = scene().create(name);
    o->setPosition(pos);
    return o;
}

}  // namespace bf::test
