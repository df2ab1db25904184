// Any bytes as a replay file. A file is refused with one line or read whole;
// what is read must be written back in a form that reads the same again, so
// the viewer never plays a replay that differs from what the file said.
#include <cstdlib>
#include <string>

#include "fuzz/support.h"
#include "platform/engine/replay_file.h"

using namespace bf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto replay = parseReplay(bytes, error, BF_VERSION);
    if (!replay) {
        BF_FUZZ_CHECK(!error.empty(), "a refused replay says why");
        BF_FUZZ_CHECK(error.find('\n') == std::string::npos, "the reason is one line");
        return 0;
    }
    const std::string written = replayText(*replay);
    std::string again;
    const auto reread = parseReplay(written, again, BF_VERSION);
    BF_FUZZ_CHECK(reread.has_value(), "a replay the game wrote reads back");
    BF_FUZZ_CHECK(replayText(*reread) == written, "reading back changes nothing");
    return 0;
}
