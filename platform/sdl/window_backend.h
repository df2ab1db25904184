#pragma once
#include <memory>
#include <string>

#include "platform/engine/backend.h"

namespace bf {

struct WindowOptions {
    int width = 1280, height = 720;
    bool hidden = false;      // no visible window (tests), still renders
    bool vsync = true;
    std::string title = "Bannerfall";
};

// A window with a GL 3.3 core context and an audio device (falling back to
// SDL_AUDIODRIVER=dummy or silence). Null, with one logged line, when no window can be opened.
std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options);

}  // namespace bf
