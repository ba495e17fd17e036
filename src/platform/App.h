#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/IWindow.h"
#include "platform/Routine.h"

// What the app loop drives: the game's few engine entry points.
class IGameHost {
public:
    virtual ~IGameHost() = default;
    // Once before the first frame; false aborts the run.
    virtual bool Start() = 0;
    virtual void Update(float dt) = 0;
    virtual void FixedUpdate(float dt) = 0;
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnQuit() {}
};

struct AppOptions {
    bool headless = false;
    // Game frames to run (paused polls do not count); -1 runs until the window closes or the host asks to
    // quit.
    int frames = -1;
    int width = 540;
    int height = 960;
    std::string title = "Strokeblade";
    std::string screenshotPath;  // written from the last frame
    // Headless frames advance the clock by this much; they run as fast as the machine allows.
    float headlessFrameTime = 1.0f / 60.0f;
    // Scripted pointer for headless runs and tests: called at the start of each frame with its index.
    std::function<void(int frame, bool& pointerDown, Vec2& position)> pointerScript;
    // Overrides each frame's unscaled frame time (replays reproduce a recorded run's frame times).
    std::function<float(int frame)> frameTimeScript;
    // Sees each frame once its time and pointer are known, before its fixed steps (replay recording).
    std::function<void(int frame, float unscaledDt, bool pointerDown, Vec2 position)> frameObserver;
    // Scripted window events for headless runs and tests: called after every poll of the window, paused or
    // not, with the poll's index; it may set focusLost or focusGained (or quit) as the window would.
    std::function<void(int poll, WindowEvents& events)> windowScript;
    // While paused, each poll waits up to this long for the next window event (see IWindow::Idle).
    int pausedWaitMilliseconds = 100;
};

// The app loop: polls input, advances time, runs the fixed steps from an accumulator, the per-frame update,
// the routines, pointer dispatch and drawing, then frees destroyed objects.
//
// Losing focus or being minimised pauses the app: the host hears OnApplicationPause(true) (it saves), the
// audio output is held and, until focus comes back, the loop only polls the window and idles. No game
// time passes, no fixed step, update or routine runs and no game frame is counted, so a paused run goes on
// afterwards exactly as it would have without the pause; the first frame after it has a nominal length
// instead of the paused span.
class App {
public:
    App(AppOptions options, std::unique_ptr<IWindow> window);
    // Runs until the frame count is reached, the window closes or RequestQuit. Returns the process exit code.
    int Run(IGameHost& host);
    void RequestQuit() { quit_ = true; }
    // Whether the run ends after this frame (RequestQuit was called or the window closed).
    bool quitRequested() const { return quit_; }
    // The platform's own word that the app went to the background or came back (a browser page hidden or
    // shown), acted on at once rather than at the next poll: no frame may come while the page is hidden.
    void SetBackground(bool background);
    // Ends the run after this frame with exitCode as the process's (a failure the run cannot get past).
    void RequestQuit(int exitCode) {
        quit_ = true;
        exitCode_ = exitCode;
    }
    // Game frames run so far (paused polls are not frames).
    int frame() const { return frame_; }
    // Polls of the window so far, paused ones included.
    int polls() const { return polls_; }
    bool paused() const { return paused_; }
    IWindow& window() { return *window_; }
    // Game time not yet consumed by fixed steps.
    float accumulator() const { return accumulator_; }
    // Frames whose length was capped to Time::maximumDeltaTime (logged at the first and every 100th).
    int cappedFrames() const { return cappedFrames_; }
    void SetAccumulator(float seconds) { accumulator_ = seconds; }

    static App* Current() { return current_; }
    // Whether an app runs without a window: nothing is drawn, so work whose only consumer is drawing
    // (meshes rebuilt for the next frame) can be left out. False when no app runs (tests drive components
    // directly).
    static bool RunsHeadless() { return current_ && current_->window_->headless(); }
    // The routines stepped once per rendered frame, after the per-frame update.
    static RoutineScheduler& Routines();

private:
    // One drawn frame. With scripted frame times (a replay) in a window, as many game frames as keep the
    // scripted clock up with the wall clock, at most kMaxCatchUpFrames, only the last of them drawn: a
    // replay keeps its pace where drawing is slow, and every game frame still runs with its own time.
    void Step(IGameHost& host);
    void RunFrame(IGameHost& host, bool draw = true);
    static constexpr int kMaxCatchUpFrames = 12;
    // Whether the loop should stop: quit asked for or the frame count reached.
    bool Done() const { return quit_ || (options_.frames >= 0 && frame_ >= options_.frames); }
    // After the last frame: the screenshot, the host's quit and the audio output let go. The exit code.
    int Finish(IGameHost& host);
#if defined(__EMSCRIPTEN__)
    // One frame of the browser's animation loop.
    static void BrowserFrame(void* app);
#endif
    void CountCappedFrame(float frameTime);
    void PollWindow();
    void HandleFocus(IGameHost& host, const WindowEvents& ev);
    void Pause(IGameHost& host);
    void Resume(IGameHost& host);
    float FrameTime();
    // The window's density when it knows it, else the one already set.
    float ScreenDpi() const;

    AppOptions options_;
    std::unique_ptr<IWindow> window_;
    WindowEvents events_;
    IGameHost* host_ = nullptr;  // while Run runs
    float accumulator_ = 0.0f;
    int cappedFrames_ = 0;
    int frame_ = 0;
    int polls_ = 0;
    bool quit_ = false;
    int exitCode_ = 0;
    bool paused_ = false;
    unsigned long long lastTicks_ = 0;
    unsigned long long lastStepTicks_ = 0;
    double scriptedLag_ = 0.0;  // wall-clock seconds the scripted frames are behind
    static App* current_;
};
