#include "platform/App.h"

#include <algorithm>
#include <chrono>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "platform/web/BrowserPage.h"
#endif

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/audio/AudioSuspend.h"
#include "platform/input/EventSystem.h"
#include "platform/input/Input.h"

App* App::current_ = nullptr;

RoutineScheduler& App::Routines() {
    static RoutineScheduler scheduler;
    return scheduler;
}

App::App(AppOptions options, std::unique_ptr<IWindow> window)
    : options_(std::move(options)), window_(window ? std::move(window) : std::make_unique<NullWindow>()) {}

namespace {
unsigned long long NowMicros() {
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
}
}  // namespace

float App::FrameTime() {
    if (window_->headless())
        return options_.headlessFrameTime;
    unsigned long long now = NowMicros();
    float dt = lastTicks_ == 0 ? 1.0f / 60.0f : static_cast<float>(now - lastTicks_) * 1e-6f;
    lastTicks_ = now;
    return dt;
}

int App::Run(IGameHost& host) {
    current_ = this;
    if (!window_->Open(options_.width, options_.height, options_.title)) {
        Log::Error("App: the window could not be opened");
        current_ = nullptr;
        return 1;
    }
    Screen::Set(window_->width(), window_->height(), ScreenDpi());
    if (!host.Start()) {
        Log::Error("App: the game did not start");
        current_ = nullptr;
        return 1;
    }
    host_ = &host;
#if defined(__EMSCRIPTEN__)
    // The browser calls each frame; this call does not return (the stack stays as it is, and so do the
    // caller's objects), and the page is told once the loop has ended.
    emscripten_set_main_loop_arg(&App::BrowserFrame, this, 0, 1);
#endif
    while (!Done())
        Step(host);
    return Finish(host);
}

#if defined(__EMSCRIPTEN__)
void App::BrowserFrame(void* app) {
    App& self = *static_cast<App*>(app);
    if (!self.Done()) {
        self.Step(*self.host_);
        return;
    }
    emscripten_cancel_main_loop();
    self.Finish(*self.host_);
    BrowserPage::ProgramEnded();
}
#endif

int App::Finish(IGameHost& host) {
    int code = exitCode_;
    if (!options_.screenshotPath.empty() && !window_->Screenshot(options_.screenshotPath)) {
        if (window_->headless())
            Log::Error("App: a run without a window draws no frame to write to " + options_.screenshotPath);
        code = 1;
    }
    host.OnQuit();
    // The audio output is the process's, not this loop's: it is not left held after a run that ended paused.
    if (paused_)
        AudioSuspend::Resume();
    host_ = nullptr;
    current_ = nullptr;
    return code;
}

float App::ScreenDpi() const {
    float dpi = window_->dpi();
    return dpi > 0.0f ? dpi : Screen::dpi();
}

void App::SetBackground(bool background) {
    if (!host_)
        return;
    if (background && !paused_)
        Pause(*host_);
    else if (!background && paused_)
        Resume(*host_);
}

void App::Pause(IGameHost& host) {
    paused_ = true;
    EventSystem::Current().Cancel();
    host.OnApplicationPause(true);
    AudioSuspend::Suspend();
}

void App::Resume(IGameHost& host) {
    paused_ = false;
    // The paused span is no frame time: the next frame is measured from a fresh start.
    lastTicks_ = 0;
    lastStepTicks_ = 0;
    AudioSuspend::Resume();
    host.OnApplicationPause(false);
}

void App::HandleFocus(IGameHost& host, const WindowEvents& ev) {
    if (ev.focusLost && !paused_)
        Pause(host);
    else if (ev.focusGained && paused_)
        Resume(host);
}

void App::PollWindow() {
    events_.focusLost = events_.focusGained = events_.resized = events_.backPressed = false;
    window_->Poll(events_);
    if (options_.windowScript)
        options_.windowScript(polls_, events_);
    ++polls_;
}

void App::Step(IGameHost& host) {
    if (!options_.frameTimeScript || window_->headless()) {
        RunFrame(host);
        return;
    }
    const unsigned long long now = NowMicros();
    if (lastStepTicks_ != 0)
        scriptedLag_ += std::min(0.25, static_cast<double>(now - lastStepTicks_) * 1e-6);
    lastStepTicks_ = now;
    for (int n = 1;; ++n) {
        scriptedLag_ -= options_.frameTimeScript(frame_);
        const bool draw = scriptedLag_ <= 0.0 || n >= kMaxCatchUpFrames;
        RunFrame(host, draw);
        if (draw || paused_ || Done())
            break;
    }
    if (scriptedLag_ < 0.0 || paused_)
        scriptedLag_ = 0.0;
}

// A frame longer than Time::maximumDeltaTime runs only that much game time (a few fixed steps), so one
// stall cannot make the simulation race to catch up; the game then runs slower than the wall clock.
void App::CountCappedFrame(float frameTime) {
    if (!(frameTime > Time::maximumDeltaTime()))
        return;
    ++cappedFrames_;
    if (cappedFrames_ == 1 || cappedFrames_ % 100 == 0) {
        Log::Warningf("App: a frame of {:.3f} s ran {:.3f} s of game time ({} capped frames so far)", frameTime,
                      Time::maximumDeltaTime(), cappedFrames_);
    }
}

void App::RunFrame(IGameHost& host, bool draw) {
    PollWindow();
    if (events_.quit) {
        quit_ = true;
        return;
    }
    HandleFocus(host, events_);
    if (events_.width > 0 && events_.height > 0)
        Screen::Set(events_.width, events_.height, ScreenDpi());
    if (paused_) {
        window_->Idle(options_.pausedWaitMilliseconds);
        return;
    }
    if (options_.pointerScript)
        options_.pointerScript(frame_, events_.pointerDown, events_.pointerPosition);

    Input::BeginFrame(events_.backPressed);
    float frameTime = options_.frameTimeScript ? options_.frameTimeScript(frame_) : FrameTime();
    if (options_.frameObserver)
        options_.frameObserver(frame_, frameTime, events_.pointerDown, events_.pointerPosition);
    Time::AdvanceFrame(frameTime);
    CountCappedFrame(frameTime);
    // Fixed steps catch up with game time; the frame time is already capped by Time::maximumDeltaTime.
    accumulator_ += Time::deltaTime();
    while (accumulator_ >= Time::fixedDeltaTime()) {
        host.FixedUpdate(Time::fixedDeltaTime());
        accumulator_ -= Time::fixedDeltaTime();
    }
    EventSystem::Current().Process(events_.pointerDown, events_.pointerPosition);
    host.Update(Time::deltaTime());
    Routines().Step(Time::deltaTime());
    if (draw)
        window_->Present();
    SceneManager::FlushDestroyed();
    ++frame_;
}
