#pragma once
// A hidden window for the benchmarks that draw: false (the benchmark marked
// as skipped) when there is no display or no window can be opened.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/sdl/window_backend.h"

namespace bf {

inline bool attachBenchWindow(benchmark::State& state, Engine& engine) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return false;
    }
    WindowOptions w;
    w.hidden = true;
    w.vsync = false;
    auto backend = makeWindowBackend(w);
    if (!backend) {
        state.SkipWithError("no window");
        return false;
    }
    engine.setBackend(std::move(backend));
    return true;
}

}  // namespace bf
