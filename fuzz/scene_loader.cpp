// Any bytes as a scene file: loaded into a fresh game with the real
// templates, the battle started as the Play button would, and some seconds
// of frames run, so what the loader lets through also meets the start
// steps, the enemy waves and the simulation.
#include "battle/manager.h"
#include "fuzz/support.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/loader.h"
#include "platform/engine/process_values.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"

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
    Engine engine(fuzz::quietConfig());
    if (!engine.loadSceneFile(scene.string(), 3)) return 0;
    engine.frame(1.0 / 60);
    // One soldier placed in front of the player's castle, as the army
    // command would: Play wants at least one.
    const Template* knight = engine.templates().find("Knight soldier");
    if (GameObject* k = knight ? instantiateTemplate(engine.scene(), *knight, nullptr) : nullptr) {
        k->setPosition({0, 0, -22});
        engine.scene().awakeTree(k);
        ++Manager::totalPlayers;
    }
    if (GameObject* manager = engine.scene().find("Manager"))
        if (Behaviour* b = manager->get("Manager")) b->call("Play");
    // Half a second per frame: the first waves march and meet.
    for (int i = 0; i < 24; ++i) engine.frame(0.5);
    return 0;
}
