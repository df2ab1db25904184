/*
 * Runs the game in an SDL window with an OpenGL 3.3 context. makeWindowBackend() opens it or
 * returns null. From then on pollEvents() turns SDL events into engine input, and present() draws
 * a frame: the scene goes into an offscreen target, possibly multisampled or smaller than the
 * window, is resolved and stretched into frame_, gets the interface on top and is copied to the
 * window. screenshot() reads frame_, so it needs a presented frame. Pointer positions rely on the
 * two sizes kept by updateSize(), in window coordinates and in drawable pixels.
 */
#include "platform/sdl/window_backend.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/render/render_settings.h"
#include "platform/sdl/audio_mixer.h"
#include "platform/sdl/cursor_image.h"
#include "platform/sdl/gl_renderer.h"
#include "platform/sdl/gl_util.h"
#include "platform/sdl/ui_draw.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

// The system's window stack keeps a few allocations to the end of the
// process: D-Bus (SDL's start-up) and Mesa's driver. Not the game's; the
// leak checker skips them.
extern "C" const char* __lsan_default_suppressions() {
    // The leak sanitizer looks this function up by its exact name, which is why it has C linkage.
    // Each line is a pattern for a module or function in a leak's call stack.
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:_dri.so\nleak:libLLVM\nleak:libgallium\n";
}

namespace {
// Keeps the GL driver mapped to the end, so that the leak checker can name
// it (an unloaded driver's leaks show as an unknown module).
void keepGlDriverLoaded() {
    // Goes through the modules loaded at this moment, so it has to run after the GL context has
    // pulled in its driver. Returning 0 from the callback keeps the walk going.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* n = info->dlpi_name;
            // RTLD_NOLOAD makes dlopen find what is already mapped instead of loading anything,
            // and RTLD_NODELETE pins it.
            if (n && (std::strstr(n, "_dri.so") || std::strstr(n, "libLLVM") || std::strstr(n, "libgallium")))
                dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
}  // namespace
#else
namespace {
// Lets open() make the call without a condition when there is no sanitizer.
void keepGlDriverLoaded() {}
}  // namespace
#endif

namespace bf {

namespace {

// An offscreen colour and depth target. The frame is drawn here, then
// copied to the window: the last frame stays readable for screenshots.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;

    // Needs the owning GL context current. Resetting to zero makes a second call harmless and has
    // ensure() build again.
    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = {};
    }
    // Returns at once when size and sample count match, so it can be called per frame. Otherwise
    // it builds anew and leaves framebuffer 0 bound, so callers bind their target afterwards. On
    // failure nothing stays allocated.
    bool ensure(int width, int height, int wantSamples) {
        if (fbo && w == width && h == height && samples == wantSamples) return true;
        release();
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // With 0 samples this is ordinary storage. Colour and depth need the same sample count, or
        // the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantSamples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantSamples, GL_DEPTH24_STENCIL8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        w = width;
        h = height;
        samples = wantSamples;
        if (!ok) release();
        return ok;
    }
};

// Gives the lower-case SDL name, such as "left shift" or "f1"; the back key shares "escape" with
// the Escape key. SDL returns an empty name for a key it does not know.
std::string keyName(SDL_Keycode k) {
    if (k == SDLK_AC_BACK) return "escape";  // the Android back key
    std::string n = SDL_GetKeyName(k);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n;
}

class WindowBackend final : public Backend {
public:
    ~WindowBackend() override;
    bool open(const WindowOptions& o);

    int width() const override { return w_; }
    int height() const override { return h_; }
    void pollEvents(Engine& engine) override;
    void present(Engine& engine) override;
    void playSound(const SoundRef& clip, uintptr_t source, float volume) override { audio_.play(clip.name, source, volume); }
    void playLoop(const SoundRef& clip, uintptr_t source, float volume) override {
        audio_.playLoop(clip.name, source, volume);
    }
    void stopLoop(uintptr_t source) override { audio_.stopLoop(source); }
    void setMasterVolume(float v) override { audio_.setMasterVolume(v); }
    float masterVolume() const override { return audio_.masterVolume(); }
    void setCursor(const std::string& texture, Vec2 hotspot, CursorMode mode) override;
    bool screenshot(const std::string& path) override;
    bool windowed() const override { return true; }
    AppliedQuality appliedQuality() const override { return applied_; }

private:
    void updateSize();
    Vec2 toPixels(int x, int y) const;
    void makeCurrent() { SDL_GL_MakeCurrent(window_, gl_); }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    int w_ = 0, h_ = 0;    // drawable pixels
    int winW_ = 0, winH_ = 0;  // window coordinates (differ on high-density screens)
    bool allowVsync_ = true;
    // -1 lies outside the 0 to 2 that present() asks for, so the first frame sets the interval.
    int swapInterval_ = -1, swapGot_ = 0;  // as asked; applied_ holds what the driver gave
    AppliedQuality applied_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<UiDraw> ui_;
    AudioMixer audio_;
    // frame_ has the window's size; the other two are kept while multisampling or a reduced render
    // scale is in use.
    Target frame_, multisampled_, scaled_;
    bool presented_ = false;
    std::set<SDL_FingerID> fingers_;
    // Owned cursors, by picture and hotspot; an entry is null if SDL could not make it.
    std::map<std::string, SDL_Cursor*> cursors_;
    std::string softwareCursor_;
    Vec2 cursorHotspot_;
};

// Also cleans up after an open() that stopped halfway, hence the null tests. Objects holding GL
// names go while the context is current, then the context, then the window; the cursors are freed
// before the video subsystem ends.
WindowBackend::~WindowBackend() {
    if (gl_) {
        makeCurrent();
        ui_.reset();
        renderer_.reset();
        frame_.release();
        multisampled_.release();
        scaled_.release();
        SDL_GL_DeleteContext(gl_);
    }
    for (auto& [n, c] : cursors_)
        if (c) SDL_FreeCursor(c);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool WindowBackend::open(const WindowOptions& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error("no window can be opened: {}", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drawing off screen: fine for a
    // hidden window (tests, tools), but a visible game nobody can see or
    // close is worse than running headless. Asked for by name, it is allowed.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // "dummy" as a fallback is refused for a visible window; "dummy" named in SDL_VIDEODRIVER
    // passes.
    if (!o.hidden && (driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        log::error("no window can be opened: no display (SDL fell back to its '{}' video driver)", driver);
        return false;
    }
    // SDL uses these attributes when it creates the window and the context, so they are set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(o.width, 64),
                               std::max(o.height, 64), flags);
    if (!window_) {
        log::error("no window can be opened: {}", SDL_GetError());
        return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        log::error("no OpenGL 3.3 context for the window: {}", SDL_GetError());
        return false;
    }
    makeCurrent();
    keepGlDriverLoaded();
    allowVsync_ = o.vsync;
    updateSize();
    renderer_ = std::make_unique<GlRenderer>();
    ui_ = std::make_unique<UiDraw>();
    // If the renderer fails, ui_ is not initialised; its destructor allows for that.
    if (!renderer_->init() || !ui_->init()) {
        log::error("the window's renderer cannot start (see the shader lines above)");
        return false;
    }
    audio_.open();
    log::info("window {}x{}, {} ({})", w_, h_, reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

// A size of at least 1 keeps the targets and the divisions by w_ and h_ in present() valid. The
// window size may stay 0, which toPixels() tests for.
void WindowBackend::updateSize() {
    SDL_GL_GetDrawableSize(window_, &w_, &h_);
    SDL_GetWindowSize(window_, &winW_, &winH_);
    w_ = std::max(w_, 1);
    h_ = std::max(h_, 1);
}

// Scales window coordinates to drawable pixels and turns y to point up. In an 800 x 600 window
// with 1600 x 1200 pixels, (100, 50) becomes (200, 1100).
Vec2 WindowBackend::toPixels(int x, int y) const {
    float sx = winW_ > 0 ? static_cast<float>(w_) / static_cast<float>(winW_) : 1;
    float sy = winH_ > 0 ? static_cast<float>(h_) / static_cast<float>(winH_) : 1;
    return {static_cast<float>(x) * sx, static_cast<float>(h_) - static_cast<float>(y) * sy};
}

void WindowBackend::pollEvents(Engine& engine) {
    Input& in = engine.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: engine.quit(); break;
        case SDL_WINDOWEVENT:
            // Once focus is lost, key releases go to another window, so everything is released
            // here; otherwise keys would seem to stay down.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.releaseAll();
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine.quit();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // F11 or Alt+Enter: fullscreen on the desktop's resolution and back.
            const bool toggle = e.key.keysym.sym == SDLK_F11 ||
                                (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT));
            if (toggle) {
                // Ignoring repeats keeps a held key from switching back and forth.
                if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    updateSize();
                }
                break;
            }
            if (!e.key.repeat) in.setKey(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION: in.setPointer(toPixels(e.motion.x, e.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The position goes first, so the button change is seen at the place of the click even
            // without a motion event before it.
            in.setPointer(toPixels(e.button.x, e.button.y));
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) in.setButton(PointerButton::Primary, down);
            else if (e.button.button == SDL_BUTTON_RIGHT) in.setButton(PointerButton::Secondary, down);
            else if (e.button.button == SDL_BUTTON_MIDDLE) in.setButton(PointerButton::Middle, down);
            break;
        }
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            // SDL marks reversed ("natural") scrolling as flipped; negating gives the same sign
            // for the same wheel turn on either setting.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            in.addScroll(y);
            break;
        }
        case SDL_FINGERDOWN:
            // Ids go into a set, so a finger reported down twice counts once. Positions are not
            // read here; by default SDL also reports touches as mouse events.
            fingers_.insert(e.tfinger.fingerId);
            in.setTouchCount(static_cast<int>(fingers_.size()));
            break;
        case SDL_FINGERUP:
            fingers_.erase(e.tfinger.fingerId);
            in.setTouchCount(static_cast<int>(fingers_.size()));
            break;
        default: break;
        }
    }
}

// Draws and shows one frame, and records in applied_ what was granted rather than what was asked.
// The targets are settled before anything is drawn, because ensure() changes the framebuffer
// binding.
void WindowBackend::present(Engine& engine) {
    makeCurrent();
    applied_ = AppliedQuality::requested();
    int interval = allowVsync_ ? std::clamp(QualitySettings::vSyncCount, 0, 2) : 0;
    if (interval != swapInterval_) {
        int got = interval;
        // If 2 is refused, 1 is tried, and if that works `got` is 1. Otherwise SDL is asked which
        // interval is in force.
        if (SDL_GL_SetSwapInterval(interval) != 0) {
            // Every second blank is not offered everywhere; every blank nearly is.
            got = interval == 2 && SDL_GL_SetSwapInterval(1) == 0 ? 1 : SDL_GL_GetSwapInterval();
            log::info("the driver refuses a swap interval of {} ({}); using {}", interval, SDL_GetError(), got);
        }
        // The request is stored, not the result, so a refused interval is not tried and logged
        // again in the next frame.
        swapInterval_ = interval;
        swapGot_ = got;
    }
    applied_.vSyncCount = swapGot_;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    int samples = std::clamp(QualitySettings::antiAliasing, 0, static_cast<int>(maxSamples));
    // One sample looks the same as none but would cost another buffer and a resolve.
    if (samples == 1) samples = 0;
    if (samples < QualitySettings::antiAliasing)
        log::once("window-samples", "anti-aliasing {}x asked; this driver allows {}x", QualitySettings::antiAliasing,
                  samples);
    if (!frame_.ensure(w_, h_, 0)) {
        log::once("window-target", "the window's frame buffer cannot be made ({}x{})", w_, h_);
        return;
    }
    // The battlefield may be drawn smaller and stretched (a slow machine's
    // level); the interface is always drawn at the window's own size.
    const float scale = std::clamp(QualitySettings::renderScale, 0.25f, 1.0f);
    // 1920 x 1080 at a scale of 0.5 gives 960 x 540. Rounding could reach 0 in a tiny window,
    // hence the lower limit of 1.
    int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w_) * scale)));
    int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h_) * scale)));
    bool scaled = sw != w_ || sh != h_;
    if (scaled && !scaled_.ensure(sw, sh, 0)) {
        log::once("window-scaled", "no {}x{} frame buffer for the smaller view; drawing at full size", sw, sh);
        scaled = false;
        sw = w_;
        sh = h_;
    }
    if (!scaled && scaled_.fbo) scaled_.release();
    // Taken from the rounded height, so it is the true ratio: 101 rows at 0.5 become 51, which is
    // about 0.505.
    applied_.renderScale = scaled ? static_cast<float>(sh) / static_cast<float>(h_) : 1.0f;
    // OpenGL refuses a multisampled blit between different sizes, so this target has the size of
    // the view it is resolved into.
    if (samples && !multisampled_.ensure(sw, sh, samples)) {
        log::once("window-msaa", "no {}x multisampled frame buffer on this driver; drawing without anti-aliasing",
                  samples);
        samples = 0;
    }
    // Keep no multisampled buffer around once anti-aliasing is switched off.
    if (!samples && multisampled_.fbo) multisampled_.release();
    applied_.antiAliasing = samples;
    gl::followTextureQuality(QualitySettings::masterTextureLimit, QualitySettings::anisotropicFiltering);
    applied_.masterTextureLimit = gl::appliedMipLimit();
    applied_.anisotropicFiltering = gl::appliedAnisotropicMode();

    const GLuint view = scaled ? scaled_.fbo : frame_.fbo;
    // With anti-aliasing the scene goes into the multisampled target, otherwise straight into
    // `view`. The last argument is the width relative to the window, 0.5 for 960 of 1920.
    renderer_->draw(engine, sw, sh, samples ? multisampled_.fbo : view, static_cast<float>(sw) / static_cast<float>(w_));
    if (samples) {
        // Resolving keeps the size; stretching comes after.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, view);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_.fbo);
        // The sizes differ here, so linear filtering smooths the enlargement; the copies between
        // equal sizes use nearest.
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // UiDraw draws into the bound framebuffer. Binding frame_ after the stretch keeps the
    // interface sharp and includes it in screenshots.
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    if (!softwareCursor_.empty()) {
        int mx = 0, my = 0;
        // toPixels() gives y from the bottom and UiDraw wants it from the top: with a height of
        // 1200, 1100 becomes 100.
        SDL_GetMouseState(&mx, &my);
        Vec2 p = toPixels(mx, my);
        ui_->setSoftwareCursor(softwareCursor_, cursorHotspot_, {p.x, static_cast<float>(h_) - p.y});
    } else {
        // UiDraw keeps what it was given, so the previous cursor has to be cleared.
        ui_->setSoftwareCursor({}, {}, {});
    }
    ui_->draw(engine, w_, h_);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(err));
        log::once("window-gl-error", "OpenGL error {} while drawing a frame", code);
    }
    SDL_GL_SwapWindow(window_);
    presented_ = true;
}

bool WindowBackend::screenshot(const std::string& path) {
    if (!presented_ || !frame_.fbo) {
        log::error("no frame has been shown yet; no screenshot written to {}", path);
        return false;
    }
    makeCurrent();
    // The frame's own size is used, since w_ and h_ may have changed in a resize after it was
    // drawn.
    const int w = frame_.w, h = frame_.h;
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
    // Rows without padding, which the row offsets below count on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom up; PNG rows top down. Alpha is dropped: the frame is opaque.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        // Takes rows from the far end: with h = 3, output row 0 comes from row 2.
        const unsigned char* src = &rgba[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4];
        unsigned char* dst = &rgb[static_cast<size_t>(y) * static_cast<size_t>(w) * 3];
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
        }
    }
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3)) {
        log::error("cannot write the screenshot {}", path);
        return false;
    }
    return true;
}

// There are three outcomes: a known picture in ForceSoftware mode is left to UiDraw with the
// system pointer hidden; a known picture in another mode becomes an SDL cursor; an unknown one
// brings back the default pointer.
void WindowBackend::setCursor(const std::string& texture, Vec2 hotspot, CursorMode mode) {
    CursorImage img;
    const bool known = cursorImage(texture, img);
    if (known && mode == CursorMode::ForceSoftware) {
        softwareCursor_ = texture;
        cursorHotspot_ = hotspot;
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // Undoes a software cursor from an earlier call, or both pointers would show.
    softwareCursor_.clear();
    SDL_ShowCursor(SDL_ENABLE);
    if (!known) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        return;
    }
    // SDL refuses a hotspot outside the picture; in one of 32 pixels, 40 becomes 31.
    int hx = std::clamp(static_cast<int>(hotspot.x), 0, img.size - 1);
    int hy = std::clamp(static_cast<int>(hotspot.y), 0, img.size - 1);
    // The hotspot is built into an SDL cursor, so the same picture with another hotspot needs its
    // own entry, such as "arrow@3,5".
    std::string key = texture + "@" + std::to_string(hx) + "," + std::to_string(hy);
    // A reference into the map, so the assignment below stores the new cursor. If creation fails
    // the entry stays null and the next call tries again.
    SDL_Cursor*& c = cursors_[key];
    if (!c) {
        // The surface borrows the pixels of `img`, which outlives it. RGBA32 means bytes in the
        // order R, G, B, A on machines of either byte order.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.size, img.size, 32, img.size * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
        if (s) {
            c = SDL_CreateColorCursor(s, hx, hy);
            SDL_FreeSurface(s);
        }
    }
    SDL_SetCursor(c ? c : SDL_GetDefaultCursor());
}

}  // namespace

// On failure the half-opened backend is destroyed on return, which frees what it had made.
std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options) {
    auto b = std::make_unique<WindowBackend>();
    if (!b->open(options)) return nullptr;
    return b;
}

}  // namespace bf
