#pragma once
// The shared test world: a headless engine with its own preferences file,
// stepping frames at a fixed frame time.
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"

namespace bf::test {

class World {
public:
    explicit World(EngineConfig config = {});
    ~World();
    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->scene(); }
    // Frames of `dt` seconds (unscaled).
    void step(int frames = 1, double dt = 0.02);
    // Whole frames covering `seconds` of unscaled time.
    void run(double seconds, double dt = 0.02);
    // A press of `b` at a screen point (pixels, origin bottom left) in one
    // frame; the button is up again from the next frame on.
    void press(PointerButton b, Vec2 at, double dt = 0.02);
    // A new object with the given components, woken up (creation steps run).
    GameObject* object(const std::string& name, Vec3 pos = {});
    void wake(GameObject* o) { scene().awakeTree(o); }
    std::string prefsPath() const { return prefsPath_; }
    static std::string tempDir();

private:
    std::string prefsPath_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace bf::test
