// The game sent to the background and brought back: during a duel with both swords travelling, and while an
// advertisement is on screen. Headless runs are deterministic, so a paused run must end exactly as the same
// run without the pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fighters/Level.h"
#include "fighters/Player.h"
#include "game/GameHost.h"
#include "game/LevelSimulator.h"
#include "game/Main.h"
#include "game/PointerDriver.h"
#include "game/StrokeScript.h"
#include "game/TestContent.h"
#include "locus/LocusDrawer.h"
#include "platform/App.h"
#include "platform/Json.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "platform/input/EventSystem.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/SdkRegistry.h"
#include "services/SystemService.h"
#include "support/TempDir.h"

namespace {

using Oxnar::HyperCasual::SystemService;

// What the duel looks like at one moment.
struct DuelSnapshot {
    Vec3 heroCenter, enemyCenter, heroTip, enemyTip;
    float playingTime = 0.0f;
    double gameTime = 0.0;
    int frameCount = 0;

    // Needs a loaded level with two fighters, the hero at index 0 and the enemy at index 1.
    // Positions come from the fighters, the two clock values from the global Time, so a clock that
    // runs on during a pause shows up as a difference as well.
    static DuelSnapshot Of(const Main& main) {
        DuelSnapshot s;
        const auto& players = main.level()->Players();
        s.heroCenter = players[0]->CenterPosition();
        s.enemyCenter = players[1]->CenterPosition();
        s.heroTip = players[0]->SwordTipPosition();
        s.enemyTip = players[1]->SwordTipPosition();
        s.playingTime = main.playingTime();
        s.gameTime = Time::time();
        s.frameCount = Time::frameCount();
        return s;
    }
    // Compares every float bit for value without a tolerance. That is right only because headless
    // runs are deterministic; a tolerance would hide a duel that creeps on slowly.
    bool operator==(const DuelSnapshot&) const = default;
};

// How a level ended.
struct LevelEnd {
    Main::Outcome outcome = Main::Outcome::None;
    float heroHp = 0.0f, enemyHp = 0.0f;
    DuelSnapshot last;
    int frames = 0;
    // Covers the last snapshot and the frame number too, so two equal ends also took the same
    // number of frames to reach.
    bool operator==(const LevelEnd&) const = default;
};

// The shipped main scene plays its first level with a built-in stroke, as the headless runner does; the
// app can be sent away once the swords have travelled for a while.
class DuelPauseTest : public ::testing::Test {
protected:
    // Counted in polls that find the game in the Playing state, so the time spent drawing the
    // stroke does not shorten it.
    static constexpr int kPlayingFramesBeforePause = 25;
    static constexpr int kPausedPolls = 40;

    void SetUp() override { Templates::ClearCache(); }
    void TearDown() override {
        LevelSimulator::ResetEngine();
        Templates::ClearCache();
    }

    // Plays level 0; with pause, the app loses focus once the swords have moved for a while and gets it
    // back kPausedPolls polls later. atPause runs in the first paused poll; duringPause in every one.
    LevelEnd Play(TempDir& data, bool pause, std::function<void()> atPause = nullptr,
                  std::function<void(const Main&)> duringPause = nullptr) {
        // Both runs of a comparison go through here, so everything that could differ between them
        // is put back first: engine state, random seed, preferences and the stored level index.
        // Leaving one out would let the first run influence the second.
        LevelSimulator::ResetEngine();
        Random::Seed(1);
        Application::SetPersistentDataPath(data.str());
        PlayerPrefs::Open(data.str());
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("levelIndex", 0);

        GameHost host;
        host.skipRewardOffers = true;
        auto stroke = StrokeScript::BuiltIn("chest", 540, 960);
        PointerDriver driver(*stroke);
        AppOptions options;
        options.headless = true;
        // Only an upper bound: the level's end asks the app to quit well before it, and a level
        // that hangs cannot block the test.
        options.frames = 3000;
        // The host has no main object until the scene is loaded, so the driver waits for it.
        options.pointerScript = [&](int, bool& down, Vec2& pos) {
            if (host.main())
                driver.Step(*host.main(), down, pos);
        };
        int playingPolls = 0;
        int pausedAt = -1;
        options.windowScript = [&](int poll, WindowEvents& events) {
            const Main* main = host.main();
            if (!pause || !main)
                return;
            // The order of the conditions matters: the counter goes up only while no pause has
            // happened yet and the duel is in play. After the 25th such poll pausedAt is set, and
            // the condition cannot become true a second time.
            if (pausedAt < 0 && main->state() == Main::State::Playing &&
                ++playingPolls == kPlayingFramesBeforePause) {
                pausedAt = poll;
                events.focusLost = true;
                // Runs in the same poll that reports the lost focus, before the app has seen the
                // event, so whatever it changes is still there to be saved by the pause.
                if (atPause)
                    atPause();
                return;
            }
            // Runs for the polls strictly between losing and regaining the focus. With the pause
            // at poll 100 these are 101 to 139, which is 39 calls, and the focus returns at poll
            // 140.
            if (pausedAt >= 0 && poll > pausedAt && poll < pausedAt + kPausedPolls && duringPause)
                duringPause(*main);
            if (pausedAt >= 0 && poll == pausedAt + kPausedPolls)
                events.focusGained = true;
        };
        App app(options, std::make_unique<NullWindow>());
        LevelEnd end;
        // Set after the app is built because it captures the app by reference. The level is still
        // loaded when this is called, so the fighters' health and positions can be read here.
        host.onLevelFinished = [&](Main& main, bool) {
            end.outcome = main.lastOutcome();
            end.heroHp = main.level()->Players()[0]->MainHp();
            end.enemyHp = main.level()->Players()[1]->MainHp();
            end.last = DuelSnapshot::Of(main);
            end.frames = app.frame();
            app.RequestQuit();
        };
        EXPECT_EQ(app.Run(host), 0);
        // Without this a level that ended early would compare two runs without a pause and pass
        // for the wrong reason.
        EXPECT_TRUE(!pause || pausedAt >= 0) << "the level ended before the pause";
        return end;
    }
};

TEST_F(DuelPauseTest, APauseMidPlayFreezesTheDuelAndChangesNothingOfItsOutcome) {
    TempDir plainData;
    const LevelEnd plain = Play(plainData, false);
    // A run cut off by the frame limit leaves the outcome at None; two such runs could compare
    // equal without any duel having been decided.
    ASSERT_NE(plain.outcome, Main::Outcome::None);

    TempDir data;
    std::vector<DuelSnapshot> seen;
    const LevelEnd paused =
        Play(data, true, nullptr, [&](const Main& main) { seen.push_back(DuelSnapshot::Of(main)); });
    // One snapshot for each poll between the two focus events. It must stop the test on failure,
    // since front() below needs at least one element.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kPausedPolls - 1));
    EXPECT_GT(seen.front().playingTime, 0.0f);
    // Looks for the first snapshot that differs from the first paused one. None is found when the
    // iterator reaches the end, and otherwise the failure message shows the position of the
    // snapshot that moved.
    const auto moved =
        std::find_if(seen.begin(), seen.end(), [&](const DuelSnapshot& s) { return !(s == seen.front()); });
    EXPECT_EQ(moved - seen.begin(), seen.end() - seen.begin()) << "the duel moved while the app was away";
    EXPECT_EQ(paused, plain);
}

TEST_F(DuelPauseTest, GoingAwaySavesThePreferencesAndTheServiceRecord) {
    TempDir data;
    double playTimeAtPause = -1.0;
    bool checked = false;
    Play(
        data, true,
        [&] {
            // Not saved by anyone yet: only the pause can bring it to the disk.
            PlayerPrefs::SetInt("lifecycleProbe", 7);
        },
        [&](const Main& main) {
            // One look at the disk is enough, and the first paused poll is the earliest one after
            // the focus was lost.
            if (checked)
                return;
            checked = true;
            playTimeAtPause = main.systemService->TotalPlayTime();
            // A second store opened on the same folder reads what is in the file. Asking
            // PlayerPrefs would only return the value held in memory, saved or not.
            PreferenceStore onDisk;
            ASSERT_TRUE(onDisk.Open(data.str()));
            EXPECT_EQ(onDisk.GetInt("lifecycleProbe"), 7);
            // Parsing without exceptions gives a discarded value for broken text, which the object
            // check below then reports.
            const Json record =
                Json::parse(onDisk.GetString(SystemService::kSaveDataKey, "{}"), nullptr, false);
            ASSERT_TRUE(record.is_object());
            // A missing field yields -1, which cannot equal the play time checked at the end of
            // the test.
            EXPECT_DOUBLE_EQ(record.value("totalPlayTime", -1.0), playTimeAtPause);
        });
    EXPECT_TRUE(checked);
    EXPECT_GT(playTimeAtPause, 0.5);
}

// The small test scene with an interstitial right after the first level; the advertisement stays up until
// the test closes it.
class AdPauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        LevelSimulator::ResetEngine();
        Templates::ClearCache();
        WriteTestGame(assets_);
        LocalAdMediationSdk::Settings ads;
        // The SDK is ready at once and loads an advertisement in a tenth of a second, so one is
        // available when the first level ends. Without autoClose it stays on screen until Close()
        // is called.
        ads.initDelaySeconds = 0.0f;
        ads.loadLatencySeconds = 0.1f;
        ads.adSeconds = 2.0f;
        ads.autoClose = false;
        auto sdk = std::make_unique<LocalAdMediationSdk>(ads);
        // The raw pointer is taken before the move, since the registry owns the SDK afterwards. It
        // stays usable until the registry is reset in TearDown.
        adSdk_ = sdk.get();
        SdkRegistry::Reset();
        SdkRegistry::SetAdMediation(std::move(sdk));
        Resources::SetRoot(assets_.str());
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
    }
    void TearDown() override {
        LevelSimulator::ResetEngine();
        Templates::ClearCache();
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
        SdkRegistry::Reset();
    }

    TempDir assets_;
    TempDir data_;
    LocalAdMediationSdk* adSdk_ = nullptr;
};

TEST_F(AdPauseTest, APauseHoldsTheAdvertisementsCountdownAndThePlayTime) {
    GameHost host{"Scenes/Test"};
    AppOptions options;
    options.headless = true;
    options.frames = 900;
    int frameOfPress = -1;
    options.pointerScript = [&](int frame, bool& down, Vec2& pos) {
        Main* main = host.main();
        if (!main)
            return;
        // With an interval of 0 the interstitial is overdue as soon as the first level is over.
        if (frame == 1)
            main->interstitialInterval = 0.0f;
        // Presses once, in the first frame that accepts drawing, and lets go two frames later to
        // start play. frameOfPress is never cleared, so the next level gets no stroke and no
        // further advertisement follows from it.
        if (main->state() == Main::State::Drawing && frameOfPress < 0) {
            frameOfPress = frame;
            pos = {100, 100};
            down = true;
        }
        if (frame == frameOfPress + 2)
            down = false;
    };
    struct Held {
        float secondsLeft, secondsUp, interstitialTimer;
        double totalPlayTime;
        bool operator==(const Held&) const = default;
    };
    // Reads the advertisement without checking for null, so it may be called only while one is up;
    // the window script returns early otherwise.
    auto held = [&] {
        const LocalAdMediationSdk::AdScreen* ad = adSdk_->CurrentAd();
        return Held{ad->secondsLeft, ad->secondsUp, host.main()->interstitialTimer(),
                    host.main()->systemService->TotalPlayTime()};
    };
    int adPolls = 0;
    int pausedAt = -1;
    std::vector<Held> during;
    float secondsLeftAfterResume = -1.0f;
    options.windowScript = [&](int poll, WindowEvents& events) {
        if (!adSdk_->CurrentAd())
            return;
        // Half a second into the advertisement at 60 polls a second, so the countdown is under way
        // and has time left.
        if (pausedAt < 0 && ++adPolls == 30) {
            pausedAt = poll;
            events.focusLost = true;
            return;
        }
        // Covers polls pausedAt + 1 to pausedAt + 59, the 59 samples expected below.
        if (pausedAt >= 0 && poll > pausedAt && poll < pausedAt + 60)
            during.push_back(held());
        if (pausedAt >= 0 && poll == pausedAt + 60)
            events.focusGained = true;
        // Ten frames after the focus came back: the countdown is read before Close(), because the
        // screen it belongs to is gone afterwards.
        if (pausedAt >= 0 && poll == pausedAt + 70) {
            secondsLeftAfterResume = adSdk_->CurrentAd()->secondsLeft;
            adSdk_->Close();
        }
    };
    App app(options, std::make_unique<NullWindow>());
    ASSERT_EQ(app.Run(host), 0);
    ASSERT_GE(pausedAt, 0) << "no advertisement came up";
    ASSERT_EQ(during.size(), 59u);
    EXPECT_GT(during.front().secondsLeft, 0.0f);
    // Below the full 2 s the countdown had really started, and above 0 it had not run out, so a
    // frozen value means the pause held it.
    EXPECT_LT(during.front().secondsLeft, 2.0f);
    const auto moved =
        std::find_if(during.begin(), during.end(), [&](const Held& h) { return !(h == during.front()); });
    EXPECT_EQ(moved - during.begin(), during.end() - during.begin())
        << "the advertisement went on while the app was away";
    // Ten frames after the return the countdown has gone on by their game time.
    EXPECT_NEAR(secondsLeftAfterResume, during.front().secondsLeft - 10.0f / 60.0f, 1e-3f);
    EXPECT_EQ(adSdk_->InterstitialShows(), 1);
    EXPECT_FALSE(adSdk_->CurrentAd());
}

}  // namespace
