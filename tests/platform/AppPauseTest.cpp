// The app loop while the app is in the background: nothing of the game advances, the host hears each pause
// and resume once, and the frame after a pause does not carry the time spent away.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/App.h"
#include "platform/Routine.h"
#include "platform/Time.h"

namespace {

class RecordingHost : public IGameHost {
public:
    bool Start() override { return true; }
    void Update(float) override { frameTimes.push_back(Time::unscaledDeltaTime()); }
    void FixedUpdate(float) override { ++fixedSteps; }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnQuit() override { ++quits; }

    std::vector<float> frameTimes;  // the unscaled frame time each update saw
    int fixedSteps = 0;
    std::vector<bool> pauses;
    int quits = 0;
};

// What a window was asked to do; kept by the test, since the app destroys its window when it is done.
struct WindowCalls {
    int presents = 0;
    int idles = 0;
};

// A window "on screen": frames are timed by the real clock, and a paused poll sleeps as a real wait would.
class TimedWindow : public NullWindow {
public:
    TimedWindow(int idleMilliseconds, WindowCalls& calls) : idleMilliseconds_(idleMilliseconds), calls_(calls) {}
    bool headless() const override { return false; }
    void Present() override { ++calls_.presents; }
    void Idle(int) override {
        ++calls_.idles;
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMilliseconds_));
    }

private:
    int idleMilliseconds_;
    WindowCalls& calls_;
};

Routine CountFrames(int& steps) {
    for (;;) {
        ++steps;
        co_await Routine::NextFrame();
    }
}

class AppPauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        App::Routines().StopAll();
    }
    void TearDown() override {
        App::Routines().StopAll();
        Time::Reset();
    }

    // Focus is lost at the polls in lost and comes back at the polls in gained.
    static std::function<void(int, WindowEvents&)> FocusScript(std::set<int> lost, std::set<int> gained) {
        return [lost, gained](int poll, WindowEvents& events) {
            events.focusLost = lost.count(poll) > 0;
            events.focusGained = gained.count(poll) > 0;
        };
    }

    int Run(AppOptions options, std::unique_ptr<IWindow> window = nullptr) {
        App app(std::move(options), std::move(window));
        int code = app.Run(host);
        polls = app.polls();
        frames = app.frame();
        return code;
    }

    RecordingHost host;
    int polls = 0;
    int frames = 0;
};

TEST_F(AppPauseTest, PausedPollsAdvanceNoTimeStepsUpdatesOrRoutines) {
    int routineSteps = 0;
    App::Routines().Start(CountFrames(routineSteps));
    AppOptions options;
    options.headless = true;
    options.frames = 12;
    options.headlessFrameTime = 1.0f / 30.0f;  // 1.67 fixed steps a frame: the accumulator carries a rest
    double timeAtPause = -1.0;
    int frameCountAtPause = -1;
    int stepsAtPause = -1;
    int updatesAtPause = -1;
    bool pausedStateHeld = true;
    options.windowScript = [&](int poll, WindowEvents& events) {
        events.focusLost = poll == 5;
        events.focusGained = poll == 25;
        if (poll == 6) {
            timeAtPause = Time::time();
            frameCountAtPause = Time::frameCount();
            stepsAtPause = host.fixedSteps;
            updatesAtPause = static_cast<int>(host.frameTimes.size());
        }
        if (poll > 6 && poll < 25) {
            pausedStateHeld = pausedStateHeld && Time::time() == timeAtPause &&
                              Time::frameCount() == frameCountAtPause && host.fixedSteps == stepsAtPause &&
                              static_cast<int>(host.frameTimes.size()) == updatesAtPause;
        }
    };
    ASSERT_EQ(Run(options), 0);
    EXPECT_TRUE(pausedStateHeld);
    EXPECT_EQ(updatesAtPause, 5);
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(polls, 12 + 20);  // polls 5..24 were paused
    EXPECT_EQ(host.frameTimes.size(), 12u);
    EXPECT_EQ(routineSteps, 1 + 12);  // its first step at Start, then one per game frame
    // The same fixed steps as twelve frames in a row: 12 / 30 s of game time in 0.02 s steps.
    EXPECT_EQ(host.fixedSteps, 20);
    EXPECT_NEAR(Time::time(), 12.0 / 30.0, 1e-5);
    EXPECT_EQ(host.pauses, (std::vector<bool>{true, false}));
}

// Focus lost before the first frame, a second loss while paused and a second return while running.
TEST_F(AppPauseTest, RepeatedAndEarlyEdgesReachTheHostOncePerChange) {
    AppOptions options;
    options.headless = true;
    options.frames = 5;
    options.windowScript = FocusScript({0, 1, 4}, {2, 3, 5});
    ASSERT_EQ(Run(options), 0);
    EXPECT_EQ(host.pauses, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(polls, 5 + 3);  // polls 0, 1 and 4 were paused
}

TEST_F(AppPauseTest, TheFrameAfterAPauseHasANominalLength) {
    AppOptions options;
    options.frames = 6;
    options.windowScript = FocusScript({3}, {6});
    WindowCalls calls;
    ASSERT_EQ(Run(options, std::make_unique<TimedWindow>(40, calls)), 0);
    EXPECT_EQ(calls.idles, 3);
    EXPECT_EQ(calls.presents, 6);  // paused polls present nothing of their own
    ASSERT_EQ(host.frameTimes.size(), 6u);
    // Three paused polls slept 120 ms; the frame after them is counted as one nominal frame instead.
    EXPECT_FLOAT_EQ(host.frameTimes[3], 1.0f / 60.0f);
    EXPECT_LT(host.frameTimes[4], 0.1f);
}

TEST_F(AppPauseTest, QuitWhilePausedEndsTheRun) {
    AppOptions options;
    options.headless = true;
    options.frames = 100;
    options.windowScript = [](int poll, WindowEvents& events) {
        events.focusLost = poll == 2;
        events.quit = poll == 6;
    };
    ASSERT_EQ(Run(options), 0);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(host.quits, 1);
    EXPECT_EQ(host.pauses, (std::vector<bool>{true}));
}

}  // namespace
