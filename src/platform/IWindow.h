#pragma once

#include <string>

#include "platform/Vec2.h"

// What the app loop needs of a window: events in, a frame out. The SDL/OpenGL window implements it; headless
// runs use NullWindow.
struct WindowEvents {
    bool quit = false;
    bool pointerDown = false;
    Vec2 pointerPosition{};  // pixels from the bottom left
    // Focus edges of this poll: the app went to the background (focus lost, minimised) or came back. When
    // both happen within one poll only the later one is reported.
    bool focusLost = false;
    bool focusGained = false;
    bool resized = false;
    // The back key (Escape on the desktop) went down during this poll.
    bool backPressed = false;
    int width = 0;
    int height = 0;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual bool Open(int width, int height, const std::string& title) = 0;
    // Reads pending input; pointer fields keep their last values between events.
    virtual void Poll(WindowEvents& events) = 0;
    // Draws the active scenes and presents the frame.
    virtual void Present() = 0;
    // A frame of a paused app: shows the scene again when the window can be seen, then waits up to
    // waitMilliseconds for the next event so the process sleeps. Headless windows return at once.
    virtual void Idle(int waitMilliseconds) { (void)waitMilliseconds; }
    // Writes the last presented frame as PNG; false (logged) on failure.
    virtual bool Screenshot(const std::string& path) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool headless() const = 0;
    // Dots per inch of the screen the window is on, or 0 when the window cannot tell.
    virtual float dpi() const { return 0.0f; }
};

// No window, no drawing: for headless runs, tests, simulation and balancing.
class NullWindow : public IWindow {
public:
    bool Open(int width, int height, const std::string&) override {
        width_ = width;
        height_ = height;
        return true;
    }
    void Poll(WindowEvents& events) override {
        events.width = width_;
        events.height = height_;
    }
    void Present() override {}
    bool Screenshot(const std::string&) override { return false; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool headless() const override { return true; }

private:
    int width_ = 540;
    int height_ = 960;
};
