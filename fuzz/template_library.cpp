// Any bytes as a template file beside the real ones (its templates win over
// real ones of the same name): the library loads it, then every template of
// the file is spawned into a scene and a few frames run.
#include "fuzz/support.h"
#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/process_values.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"

using namespace bf;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietGame();
    // A copy of the assets whose template folder gets the fuzzed file.
    fs::path assets = fuzz::scratch() / "assets";
    fs::create_directories(assets / "templates");
    fs::copy_file(fs::path(BF_DEFAULT_ASSETS) / "resources.json", assets / "resources.json");
    for (auto& e : fs::directory_iterator(fs::path(BF_DEFAULT_ASSETS) / "templates"))
        fs::copy_file(e.path(), assets / "templates" / e.path().filename());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path assets = fuzz::scratch() / "assets";
    // Sorted last, so its templates are the ones kept.
    const fs::path file = assets / "templates" / "zz_fuzzed.json";
    fuzz::writeFile(file, data, size);
    values::resetAll();
    log::clearCapture();
    EngineConfig config = fuzz::quietConfig();
    config.assetsDir = assets.string();
    Engine engine(config);
    TemplateLibrary& library = engine.templates();
    for (const std::string& name : library.names()) {
        const Template* t = library.find(name);
        if (!t || t->file() != file.string()) continue;
        if (GameObject* o = instantiateTemplate(engine.scene(), *t, nullptr)) engine.scene().awakeTree(o);
    }
    for (int i = 0; i < 6; ++i) engine.frame(0.25);
    return 0;
}
