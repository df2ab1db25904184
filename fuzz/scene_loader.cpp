// Any bytes as a scene file: loaded into a fresh game with the real
// templates, then a few seconds of frames run, so what the loader lets
// through also meets the start steps and the simulation.
#include "fuzz/support.h"
#include "platform/engine/engine.h"
#include "platform/engine/process_values.h"

using namespace bf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto scene = fuzz::scratch() / "scene.json";
    fuzz::writeFile(scene, data, size);
    values::resetAll();
    log::clearCapture();
    EngineConfig config;
    config.prefsPath = (fuzz::scratch() / "prefs.db").string();
    config.adsEnabled = false;
    Engine engine(config);
    if (engine.loadSceneFile(scene.string(), 3)) {
        // Half a second per frame: spawn timers and start steps come due.
        for (int i = 0; i < 12; ++i) engine.frame(0.5);
    }
    return 0;
}
