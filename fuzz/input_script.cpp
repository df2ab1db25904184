// Any bytes as a scripted-input file. What the checks accept is played on
// level 1: every event is made due at once, a frame between clicks, so a
// file that passes the checks can do whatever its events say.
#include <climits>
#include <memory>

#include "app/script.h"
#include "fuzz/support.h"
#include "platform/engine/engine.h"
#include "platform/engine/process_values.h"

using namespace bf;

namespace {

constexpr int kLevelOne = 3;
std::unique_ptr<Engine> engine;

// Level 1, fresh; the game is rebuilt when a script has left it.
Engine& levelOne() {
    if (!engine || engine->quitRequested() || engine->currentSceneIndex() != kLevelOne) {
        engine.reset();
        values::resetAll();
        engine = std::make_unique<Engine>(fuzz::quietConfig());
        BF_FUZZ_CHECK(engine->loadSceneNow(kLevelOne), "level 1 loads");
        engine->frame(1.0 / 60);
    }
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietGame();
    std::atexit([] { engine.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log::clearCapture();
    InputScript script;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, "fuzzed.json", error)) {
        BF_FUZZ_CHECK(!error.empty(), "a refused script says why");
        return 0;
    }
    Engine& game = levelOne();
    // A script has at most one click per frame; the cap keeps a long file cheap.
    for (int i = 0; i < 64 && !script.finished(); ++i) {
        script.apply(game, LONG_MAX, 1e300);
        game.frame(1.0 / 60);
    }
    return 0;
}
