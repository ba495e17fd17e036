#include "platform/render/SdlGlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GlApi.h"

#if defined(__EMSCRIPTEN__)
#include "platform/web/BrowserPage.h"
#endif

// g++ names an address-sanitizer build with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define STROKEBLADE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STROKEBLADE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(STROKEBLADE_ADDRESS_SANITIZER)
// Sanitizer builds keep every shared library loaded: the leak checker reports the GL driver's own
// allocations as leaks from an unknown module once the driver is unloaded, and no suppression can name them.
// With the driver still mapped its globals are scanned and its memory reads as reachable.
extern "C" int dlclose(void*) {
    return 0;
}
#endif

namespace {
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

bool DriverChosen() {
    const char* d = std::getenv("SDL_VIDEODRIVER");
    return d && *d;
}

void UseOffscreenDriver() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

void AppendPng(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

const char* GlString(GLenum name) {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "?";
}
}  // namespace

SdlGlWindow::SdlGlWindow() : SdlGlWindow(Options{}) {}

SdlGlWindow::SdlGlWindow(Options options) : options_(options) {
#if defined(__EMSCRIPTEN__)
    // WebGL 2 is OpenGL ES 3.0.
    options_.openGlEs = true;
#endif
}

SdlGlWindow::~SdlGlWindow() {
    Close();
}

bool SdlGlWindow::InitVideo() {
    if (options_.offscreenWhenNoDisplay && !DriverChosen() && !HasDisplay()) {
        Log::Info("SdlGlWindow: no display; drawing offscreen");
        UseOffscreenDriver();
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string first = SDL_GetError();
        const char* current = std::getenv("SDL_VIDEODRIVER");
        bool alreadyOffscreen = current && std::strcmp(current, "offscreen") == 0;
        if (!options_.offscreenWhenNoDisplay || alreadyOffscreen) {
            Log::Errorf("SdlGlWindow: SDL could not start video: {} (--headless runs without a window)",
                        first);
            return false;
        }
        Log::Infof("SdlGlWindow: SDL could not start video ({}); drawing offscreen", first);
        UseOffscreenDriver();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Errorf("SdlGlWindow: SDL could not start offscreen video: {}", SDL_GetError());
            return false;
        }
    }
    videoInit_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
    return true;
}

bool SdlGlWindow::CreateContext(int width, int height, const std::string& title) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options_.openGlEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options_.openGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
#if defined(__EMSCRIPTEN__)
    // A resizable canvas follows its CSS size (the whole page) in device pixels, through resizes and
    // turns of the phone. A fixed one keeps exactly the pixels asked for; the page's CSS scales it to fit.
    if (!options_.resizable)
        flags &= ~static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI);
#endif
    window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        Log::Errorf("SdlGlWindow: the window could not be created: {}", SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ && !options_.openGlEs) {
        // Devices without desktop GL: the shaders are kept within ES 3.0.
        Log::Infof("SdlGlWindow: no OpenGL 3.3 core context ({}); trying OpenGL ES 3.0", SDL_GetError());
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        context_ = SDL_GL_CreateContext(window_);
    }
    if (!context_) {
        Log::Errorf("SdlGlWindow: no OpenGL context: {}", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (options_.vsync && SDL_GL_SetSwapInterval(1) != 0)
        Log::Info("SdlGlWindow: vsync is not available");
    Log::Infof("SdlGlWindow: {} on {} (video driver {})", GlString(GL_VERSION), GlString(GL_RENDERER),
               SDL_GetCurrentVideoDriver());
    return true;
}

bool SdlGlWindow::Open(int width, int height, const std::string& title) {
    if (window_)
        return true;
    if (!InitVideo())
        return false;
    if (!CreateContext(width, height, title) || !renderer_.Init()) {
        Close();
        return false;
    }
    UpdateSizes();
    return true;
}

void SdlGlWindow::Close() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        renderer_.Shutdown();
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoInit_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
}

void SdlGlWindow::UpdateSizes() {
    if (!window_)
        return;
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    input_.SetSizes(windowWidth_, windowHeight_, drawableWidth_, drawableHeight_);
}

void SdlGlWindow::Poll(WindowEvents& events) {
    input_.BeginPoll(events);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (input_.Handle(e, events))
            UpdateSizes();
    }
    events.width = drawableWidth_;
    events.height = drawableHeight_;
}

void SdlGlWindow::MakeCurrent() {
    if (window_ && context_)
        SDL_GL_MakeCurrent(window_, context_);
}

void SdlGlWindow::Present() {
    if (!window_)
        return;
    MakeCurrent();
    stats_.BeginRender();
    renderer_.Render(Camera::Main(), drawableWidth_, drawableHeight_);
    stats_.EndWork();
    const GlRenderer::Counters& drawn = renderer_.lastCounters();
    stats_.RecordDraws(drawn.drawCalls, drawn.stateChanges, static_cast<double>(drawn.triangles));
    SDL_GL_SwapWindow(window_);
    stats_.BeginFrame();
}

// Not counted in the frame statistics: a paused frame is no game frame. The scene does not change while
// paused, so it is drawn again only once a second (for compositors that let go of an unchanged window's
// buffer), and not at all while the window is minimised or hidden.
void SdlGlWindow::Idle(int waitMilliseconds) {
    if (!window_)
        return;
#if defined(__EMSCRIPTEN__)
    // The browser calls each frame; a hidden page gets none. Waiting here would only block the page.
    (void)waitMilliseconds;
    return;
#endif
    const Uint64 now = SDL_GetTicks64();
    const bool visible = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
    if (visible && now - lastIdlePresentTicks_ >= kIdlePresentIntervalMs) {
        lastIdlePresentTicks_ = now;
        MakeCurrent();
        renderer_.Render(Camera::Main(), drawableWidth_, drawableHeight_);
        SDL_GL_SwapWindow(window_);
    }
    if (waitMilliseconds > 0)
        SDL_WaitEventTimeout(nullptr, waitMilliseconds);
}

float SdlGlWindow::dpi() const {
#if defined(__EMSCRIPTEN__)
    // A CSS pixel is the browser's density-independent unit; on phones that is 160 dots per inch.
    return 160.0f * BrowserPage::DevicePixelRatio();
#else
    return 0.0f;
#endif
}

bool SdlGlWindow::Screenshot(const std::string& path) {
    if (!window_ || drawableWidth_ <= 0 || drawableHeight_ <= 0) {
        Log::Errorf("SdlGlWindow: no frame to write to {}", path);
        return false;
    }
    MakeCurrent();
    const int w = drawableWidth_, h = drawableHeight_;
    renderer_.Render(Camera::Main(), w, h);
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom to top; PNG rows top to bottom. The frame is opaque whatever alpha was drawn.
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < h; ++y) {
        std::memcpy(&flipped[static_cast<size_t>(y) * stride],
                    &pixels[static_cast<size_t>(h - 1 - y) * stride], stride);
    }
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    std::string png;
    if (!stbi_write_png_to_func(AppendPng, &png, w, h, 4, flipped.data(), static_cast<int>(stride))) {
        Log::Errorf("SdlGlWindow: the screenshot could not be encoded for {}", path);
        return false;
    }
    std::string error;
    if (!WriteFileAtomic(path, png, &error)) {
        Log::Errorf("SdlGlWindow: the screenshot could not be written to {}: {}", path, error);
        return false;
    }
    Log::Infof("SdlGlWindow: screenshot {}x{} written to {}", w, h, path);
    return true;
}
