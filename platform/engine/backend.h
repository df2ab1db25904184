#pragma once
// What the engine needs from the machine: a screen, devices, sound. The
// headless backend is a real backend with no window; the windowed one lives
// in platform/sdl.
#include <cstdint>
#include <string>

#include "platform/engine/fields.h"
#include "platform/engine/math.h"
#include "platform/render/render_settings.h"

namespace bf {

class Engine;

enum class CursorMode { Auto, ForceSoftware };

class Backend {
public:
    virtual ~Backend() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Reads device events into the engine's input (between frames).
    virtual void pollEvents(Engine&) {}
    // Shows the frame just computed.
    virtual void present(Engine&) {}
    // Plays a clip once; `source` identifies the playing object for voice caps.
    virtual void playSound(const SoundRef& clip, uintptr_t source, float volume) = 0;
    // The same for clips played very often (a strike every frame), by a
    // number: the one this call returned last time for the same clip, -1 at
    // first. Returns the number for next time; -1 where the backend plays by
    // name only. A number that is not the clip's is looked up again.
    virtual int playSoundById(int /*id*/, const SoundRef& clip, uintptr_t source, float volume) {
        playSound(clip, source, volume);
        return -1;
    }
    // Plays a clip over and over for `source` (replacing its loop, if any)
    // until stopLoop(source).
    virtual void playLoop(const SoundRef& /*clip*/, uintptr_t /*source*/, float /*volume*/) {}
    virtual void stopLoop(uintptr_t /*source*/) {}
    virtual void setMasterVolume(float v) = 0;
    virtual float masterVolume() const = 0;
    // The pointer image (a texture name), its hotspot and mode.
    virtual void setCursor(const std::string& texture, Vec2 hotspot, CursorMode mode) = 0;
    // Writes the last frame as a PNG; false if this backend has no pixels.
    virtual bool screenshot(const std::string& path) = 0;
    virtual bool windowed() const { return false; }
    // The quality settings as last put into effect by present().
    virtual AppliedQuality appliedQuality() const = 0;
};

}  // namespace bf
