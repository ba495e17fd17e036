#pragma once

#include <string>

#include "platform/IWindow.h"
#include "platform/Vec2.h"
#include "platform/render/FrameStats.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/SdlInput.h"

struct SDL_Window;

// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, vsync when the driver allows. The left
// mouse button (or the first finger) is the pointer, reported in drawable pixels from the bottom left.
// Present draws the loaded scenes through Camera::Main() and swaps.
class SdlGlWindow : public IWindow {
public:
    struct Options {
        // With no display to open a window on, draw into SDL's offscreen (EGL) surface instead: for
        // screenshots on machines without an X server.
        bool offscreenWhenNoDisplay = false;
        bool vsync = true;
        bool resizable = true;
        // Ask for OpenGL ES 3.0 instead of desktop 3.3 core, as phones have (checks the shaders stay within
        // it).
        bool openGlEs = false;
    };

    SdlGlWindow();
    explicit SdlGlWindow(Options options);
    ~SdlGlWindow() override;
    SdlGlWindow(const SdlGlWindow&) = delete;
    SdlGlWindow& operator=(const SdlGlWindow&) = delete;

    bool Open(int width, int height, const std::string& title) override;
    void Poll(WindowEvents& events) override;
    void Present() override;
    void Idle(int waitMilliseconds) override;
    // Draws the current frame again into the back buffer and writes it as PNG (atomically).
    bool Screenshot(const std::string& path) override;
    int width() const override { return drawableWidth_; }
    int height() const override { return drawableHeight_; }
    bool headless() const override { return false; }
    float dpi() const override;

    // Whether the window is SDL's offscreen surface rather than one on a display.
    bool offscreen() const { return offscreen_; }
    GlRenderer& renderer() { return renderer_; }
    // CPU time of each presented frame without its swap (see FrameStats).
    const FrameStats& frameStats() const { return stats_; }
    // Makes this window's GL context the current one (Present and Screenshot do it themselves).
    void MakeCurrent();

private:
    bool InitVideo();
    bool CreateContext(int width, int height, const std::string& title);
    void UpdateSizes();
    void Close();

    Options options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoInit_ = false;
    bool offscreen_ = false;
    int windowWidth_ = 0, windowHeight_ = 0;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    static constexpr unsigned long long kIdlePresentIntervalMs = 1000;
    unsigned long long lastIdlePresentTicks_ = 0;
    SdlInput input_;
    GlRenderer renderer_;
    FrameStats stats_;
};
