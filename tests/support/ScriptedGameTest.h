#pragma once

// The real game (GameHost with the shipped main scene) run frame by frame under a pointer script made of
// steps: each step runs once per frame until it reports that it is done, then the next one starts. Frames
// advance by the headless frame time in drawn runs too, so pictures are taken at the same moments.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/GameHost.h"
#include "game/LevelSimulator.h"
#include "game/Main.h"
#include "platform/App.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"

// Puts the engine's process-wide state back to a fresh start: what a simulated level resets (scenes,
// pointer dispatch, routines, physics, the clock), the template cache and the SDK instances.
inline void ResetEngineState() {
    LevelSimulator::ResetEngine();
    Templates::ClearCache();
    SdkRegistry::Reset();
}

class ScriptedGameTest : public ::testing::Test {
protected:
    using Step = std::function<bool()>;

    void SetUp() override {
        ResetEngineState();
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
    }
    void TearDown() override { ResetEngineState(); }

    void Run(int frames, std::unique_ptr<IWindow> window, int width = 540, int height = 960) {
        AppOptions options;
        options.headless = window->headless();
        options.frames = frames;
        options.width = width;
        options.height = height;
        options.frameTimeScript = [](int) { return 1.0f / 60.0f; };
        options.windowScript = [this](int, WindowEvents& events) {
            events.backPressed = back_;
            back_ = false;
        };
        options.pointerScript = [this](int, bool& down, Vec2& pos) {
            ++frame_;
            if (everyFrame_)
                everyFrame_();
            if (host_.main() && next_ < steps_.size() && steps_[next_]())
                ++next_;
            down = down_;
            pos = pos_;
        };
        App app(options, std::move(window));
        ASSERT_EQ(app.Run(host_), 0);
    }
    Main& main() { return *host_.main(); }
    Player* Fighter(size_t i) {
        Level* level = main().level();
        return level && level->Players().size() > i ? level->Players()[i] : nullptr;
    }
    // The centre of an overlay element in pixels from the bottom left (laid out first: headless runs lay
    // canvases out only when they are hit-tested).
    static Vec2 CentreOf(const RectTransform& r) {
        if (Canvas* c = r.GetComponentInParent<Canvas>())
            c->UpdateLayout();
        Vec3 corners[4];
        r.GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }

    void Wait(int frames) {
        auto left = std::make_shared<int>(frames);
        steps_.push_back([left] { return --*left <= 0; });
    }
    void WaitFor(std::function<bool()> condition) { steps_.push_back(std::move(condition)); }
    void Do(std::function<void()> action) {
        steps_.push_back([action] {
            action();
            return true;
        });
    }
    // Press at where(), hold two frames, release, two frames up.
    void Tap(std::function<Vec2()> where) {
        Do([this, where] {
            pos_ = where();
            down_ = true;
        });
        Wait(2);
        Do([this] { down_ = false; });
        Wait(2);
    }
    // The back key (Escape), pressed once; it is seen in the next frame.
    void Back() {
        Do([this] { back_ = true; });
        Wait(2);
    }
    // Press at from, move to `to` over the given frames, release.
    void Drag(Vec2 from, Vec2 to, int frames) {
        Do([this, from] {
            pos_ = from;
            down_ = true;
        });
        auto i = std::make_shared<int>(0);
        steps_.push_back([this, from, to, frames, i] {
            ++*i;
            pos_ = from + (to - from) * (static_cast<float>(*i) / static_cast<float>(frames));
            return *i >= frames;
        });
        Do([this] { down_ = false; });
    }

    // Runs at the start of every frame, before the script's step (a recorder, a probe).
    std::function<void()> everyFrame_;
    TempDir data_;
    GameHost host_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int frame_ = 0;
    bool down_ = false;
    bool back_ = false;
    Vec2 pos_{};
};
