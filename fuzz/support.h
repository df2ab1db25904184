#pragma once
// Shared by the fuzz targets: a scratch folder in memory where there is one,
// files written from the fuzzer's bytes, and a quiet game.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "shared/game.h"

namespace bf::fuzz {

// One folder per fuzzing process (libFuzzer's -fork and -jobs run several).
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto d = base / ("bannerfall-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The log stays in memory (its ring is bounded) and off stderr: a damaged
// file is expected to be reported, and the fuzzer's output is for crashes.
inline void quietGame() {
    if (!std::getenv("BF_FUZZ_VERBOSE")) log::setStderr(false);
    installGame();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(scratch(), ec);
    });
}

// The engine of one run: its preferences in the scratch folder, no ads.
inline EngineConfig quietConfig() {
    EngineConfig config;
    config.prefsPath = (scratch() / "prefs.db").string();
    config.adsEnabled = false;
    return config;
}

// A check the target makes about the game's behaviour; a failure is a
// finding like a crash, and the fuzzer keeps the input.
#define BF_FUZZ_CHECK(cond, what)                                          \
    do {                                                                   \
        if (!(cond)) {                                                     \
            std::fprintf(stderr, "fuzz check failed: %s (%s)\n", what, #cond); \
            std::abort();                                                  \
        }                                                                  \
    } while (0)

}  // namespace bf::fuzz
