// Any bytes as the stored-preferences file. Opening it must never crash,
// never lose the player's file (a damaged one is kept aside byte for byte)
// and always leave a store that keeps what is written to it.
#include <sstream>

#include "fuzz/support.h"
#include "platform/engine/preferences.h"

using namespace bf;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = fuzz::scratch() / "prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.db";
    fuzz::writeFile(file, data, size);
    const std::string original(reinterpret_cast<const char*>(data), size);
    log::clearCapture();
    {
        Preferences prefs(file.string());
        if (!prefs.setAsidePath().empty())
            BF_FUZZ_CHECK(readAll(prefs.setAsidePath()) == original, "the damaged file is kept aside unchanged");
        // Whatever was read, every known key reads without trouble.
        for (const char* key : {"LevelOpen", "camMoveSpeed", "QualityLevel", "volume", "shadowDistance"}) {
            (void)prefs.getInt(key);
            (void)prefs.getFloat(key);
        }
        prefs.setInt("LevelOpen", 7);
        prefs.setFloat("volume", 0.25f);
        BF_FUZZ_CHECK(prefs.getInt("LevelOpen") == 7, "a written integer reads back");
        BF_FUZZ_CHECK(prefs.getFloat("volume") == 0.25f, "a written float reads back");
        if (!prefs.persistent()) return 0;
    }
    Preferences again(file.string());
    BF_FUZZ_CHECK(again.setAsidePath().empty(), "the store written last run opens cleanly");
    BF_FUZZ_CHECK(again.getInt("LevelOpen") == 7, "a written integer survives reopening");
    BF_FUZZ_CHECK(again.getFloat("volume") == 0.25f, "a written float survives reopening");
    return 0;
}
