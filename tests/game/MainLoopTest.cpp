// The level loop's outcomes, run through the real app loop with small test fighters.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <limits>
#include <memory>

#include "curves/ISpline3d.h"
#include "fighters/Level.h"
#include "game/EnvScene.h"
#include "game/GameHost.h"
#include "game/LevelTable.h"
#include "game/Main.h"
#include "game/PointerDriver.h"
#include "game/StrokeScript.h"
#include "game/TestContent.h"
#include "locus/LocusDrawer.h"
#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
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
#include "ui/MainUi.h"
#include "ui/NewSwordUi.h"

namespace {

// A straight curve along x whose parameter runs from 0 to length.
class LineSpline : public ISpline3d {
public:
    explicit LineSpline(float length) : length_(length) {}
    float BeginTime() const override { return 0.0f; }
    float EndTime() const override { return length_; }
    int IntervalCount() const override { return 1; }
    // Takes samples at 0, stepT, 2 * stepT and so on up to the length, so stepT must be above 0. A
    // length of 1 with a step of 0.25 gives five points; a step that does not divide the length
    // leaves the end point out.
    void Evaluate(std::vector<Vec3>& out, float stepT) const override {
        out.clear();
        for (float t = 0.0f; t <= length_; t += stepT)
            out.push_back(Evaluate(t));
    }
    // x is the parameter itself, so a goal position read from a fighter tells directly at which
    // time the curve was evaluated.
    Vec3 Evaluate(float t) const override { return {t, 1.0f, 0.0f}; }
    void Dump() const override {}

private:
    float length_;
};

class MainLoopTest : public ::testing::Test {
protected:
    // Scene, input, routines, templates and clock are global, so each test clears them before it
    // begins. The test's files are written before the assets root points at them, and the
    // mediation SDK is registered before any scene can ask for it.
    void SetUp() override {
        SceneManager::Reset();
        EventSystem::Current().Reset();
        App::Routines().StopAll();
        Templates::ClearCache();
        Time::Reset();
        WriteTestGame(assets_);
        // The local mediation SDK, up at once; like a network without fill until a test offers ads.
        LocalAdMediationSdk::Settings ads;
        ads.initDelaySeconds = 0.0f;
        ads.loadLatencySeconds = 0.1f;
        // Every load fails, so no advertisement gets in the way of a test that does not call
        // OfferAds().
        ads.loadFailureRate = 1.0f;
        ads.adSeconds = 0.5f;
        ads.autoClose = true;
        auto sdk = std::make_unique<LocalAdMediationSdk>(ads);
        // Taken before the move, which hands the SDK to the registry; valid until the registry is
        // reset.
        adSdk_ = sdk.get();
        SdkRegistry::Reset();
        SdkRegistry::SetAdMediation(std::move(sdk));
        Resources::SetRoot(assets_.str());
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
    }
    void TearDown() override {
        App::Routines().StopAll();
        SceneManager::Reset();
        EventSystem::Current().Reset();
        Templates::ClearCache();
        // Puts the shared root back to the shipped assets, since the temporary folder disappears
        // together with the fixture.
        Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
        SdkRegistry::Reset();
    }

    // Ads fill; a rewarded one is watched to its end (granting the reward) or closed early.
    void OfferAds(bool rewardedWatchedToEnd, float adSeconds = 0.5f) {
        // Changes the settings of the SDK that is already registered, so it can be called from
        // inside a running frame. A negative closing time means watched to the end; otherwise the
        // advertisement closes halfway, after 0.25 s for the default 0.5 s.
        adSdk_->settings().loadFailureRate = 0.0f;
        adSdk_->settings().adSeconds = adSeconds;
        adSdk_->settings().autoCloseAfterSeconds = rewardedWatchedToEnd ? -1.0f : adSeconds * 0.5f;
    }

    // Runs the game for frames frames; perFrame runs at the start of each frame.
    void Run(int frames, std::function<void(int)> perFrame, float frameTime = 1.0f / 60.0f) {
        AppOptions options;
        options.headless = true;
        options.frames = frames;
        options.headlessFrameTime = frameTime;
        // The pointer script is called once a frame and doubles as the hook for the test's own
        // steps. The pointer is copied out again after perFrame, so a press made there counts in
        // the same frame.
        options.pointerScript = [&](int frame, bool& down, Vec2& pos) {
            pos = pointerPos;
            down = pointerDown;
            // Skips the frames before the scene has created its main object, and allows a test to
            // pass no callback.
            if (host_.main() && perFrame)
                perFrame(frame);
            pos = pointerPos;
            down = pointerDown;
        };
        // host_ outlives the app of this run, so tests can go on to look at main() and the
        // outcomes after Run() has returned.
        host_.onLevelFinished = [this](Main&, bool win) { outcomes.push_back(win); };
        App app(options, std::make_unique<NullWindow>());
        ASSERT_EQ(app.Run(host_), 0);
    }

    Main& main() { return *host_.main(); }
    // This and enemy() need a loaded level: they dereference it unchecked and rely on the hero
    // being the first fighter and the enemy the second.
    Player& hero() { return *main().level()->Players()[0]; }
    Player& enemy() { return *main().level()->Players()[1]; }
    MainUi& ui() { return *main().mainUi; }
    Oxnar::HyperCasual::SystemService& services() { return *main().systemService; }
    // Replaces both curves without drawing. Their length decides how long play lasts: 100 gives 10
    // s, 1 gives 0.1 s. Tests call it before the pointer is released.
    void GiveCurves(float length) {
        main().locusDrawer->SetSplines(std::make_unique<LineSpline>(length),
                                       std::make_unique<LineSpline>(length));
    }
    // Presses on the screen at frame f and releases two frames later, which starts play.
    void StrokeAt(int frame, int f) {
        // Meant to be called in every frame, since the press and the release fall into different
        // ones. With f = 5 the press comes at frame 5 and the release, which starts play, at frame
        // 7.
        if (frame == f) {
            pointerDown = true;
            pointerPos = {100, 100};
        }
        if (frame == f + 2)
            pointerDown = false;
    }

    TempDir assets_;
    TempDir data_;
    LocalAdMediationSdk* adSdk_ = nullptr;
    GameHost host_{"Scenes/Test"};
    bool pointerDown = false;
    Vec2 pointerPos{};
    // One entry for each finished level, true for a win. A draw is stored as false, just like a
    // loss.
    std::vector<bool> outcomes;
};

TEST_F(MainLoopTest, FirstStartPlaysLevelZeroInDrawing) {
    Run(10, nullptr);
    EXPECT_EQ(main().levelIndex(), 0);
    EXPECT_EQ(main().loadedLevelIndex(), 0);
    EXPECT_EQ(main().state(), Main::State::Drawing);
    ASSERT_NE(main().level(), nullptr);
    EXPECT_EQ(main().level()->Players().size(), 2u);
    // The number shown to the player counts from 1, the level index from 0.
    EXPECT_EQ(ui().LevelNumber(), 1);
    EXPECT_TRUE(ui().SwordSelectButtonShown());
}

TEST_F(MainLoopTest, HeroDyingDuringPlayEndsPlayShowsBlackFrameAndLoses) {
    bool blackSeenSoonAfter = false;
    int playEndFrame = -1;
    Run(400, [&](int frame) {
        if (frame == 2)
            GiveCurves(100.0f);  // long curves: play would last 10 s
        StrokeAt(frame, 5);
        // The check for outcomes keeps the kill to the first level, as the same script also runs
        // over the levels that follow.
        if (frame == 30 && outcomes.empty())
            hero().DebugKill();
        // Judged at the next fixed step, which comes within two frames at 60 frames per second.
        if (frame == 32) {
            playEndFrame = frame;
            blackSeenSoonAfter = ui().BlackFrameShown();
        }
    });
    EXPECT_TRUE(blackSeenSoonAfter);
    ASSERT_FALSE(outcomes.empty());
    EXPECT_FALSE(outcomes[0]);
    EXPECT_EQ(main().levelIndex(), 0);
    // The default of -1 comes back, so the loss stored no index at all, not even the old one.
    EXPECT_EQ(PlayerPrefs::GetInt("levelIndex", -1), -1);
    EXPECT_GT(playEndFrame, 0);
}

TEST_F(MainLoopTest, EnemyDiesHeroLivesWinsAndStoresTheNextIndex) {
    bool completeShown = false;
    Run(400, [&](int frame) {
        if (frame == 2)
            GiveCurves(100.0f);
        StrokeAt(frame, 5);
        if (frame == 30 && outcomes.empty())
            enemy().DebugKill();
        // Watched only until the first outcome, so a screen shown by a later level cannot make the
        // test pass.
        if (outcomes.empty() && ui().LevelComplete().IsShown())
            completeShown = true;
    });
    ASSERT_FALSE(outcomes.empty());
    EXPECT_TRUE(outcomes[0]);
    EXPECT_TRUE(completeShown);
    EXPECT_FALSE(ui().BlackFrameShown());
    EXPECT_EQ(main().levelIndex(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("levelIndex", -1), 1);
}

TEST_F(MainLoopTest, TheLargestStoredIndexIsClampedAndAWinThereDoesNotOverflow) {
    // Written before the game starts, because the stored index is read while the main scene comes
    // up.
    PlayerPrefs::SetInt("levelIndex", std::numeric_limits<int>::max());
    LogCapture log;
    int shownNumber = 0;
    Run(400, [&](int frame) {
        if (frame == 2) {
            GiveCurves(100.0f);
            shownNumber = ui().LevelNumber();
        }
        StrokeAt(frame, 5);
        if (frame == 30 && outcomes.empty())
            enemy().DebugKill();
    });
    ASSERT_FALSE(outcomes.empty());
    EXPECT_TRUE(outcomes[0]);
    // Index 0 is shown as 1, so the number is one above the index. Clamping has to leave room for
    // that: 2147483646 is shown as 2147483647, while the stored index would overflow.
    EXPECT_EQ(shownNumber, std::numeric_limits<int>::max());
    // The win would normally move on by one; at the last index both the running value and the
    // stored one stay where they are.
    EXPECT_EQ(main().levelIndex(), LevelTable::kMaxLevelIndex);
    EXPECT_EQ(PlayerPrefs::GetInt("levelIndex", -1), LevelTable::kMaxLevelIndex);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "level index 2147483647 is past the last one"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is the last one the game plays; it stays"));
}

// A window with a designer at it: the level that does not load is reported once, not retried while its file
// stays as it is (however fast frames come), and loaded once the file is fixed, a second of wall time later.
TEST_F(MainLoopTest, ALevelThatDoesNotLoadIsReportedOnceAndLoadedWhenItsFileIsFixed) {
    // Keeps the working text, so that the fix later restores exactly what the other tests play.
    const std::string good = ReadFile((assets_.path() / "Levels/Duel.json").string()).value();
    assets_.Write("Levels/Duel.json", "{\"name\": \"Duel\",");
    LogCapture log;
    int framesAfterFix = 0;
    // The frame count is only a ceiling; the run quits ten frames after the level has appeared.
    Run(100000, [&](int frame) {
        if (frame == 600) {
            EXPECT_EQ(main().level(), nullptr);
            assets_.Write("Levels/Duel.json", good);
        }
        // Headless frames take hardly any wall time, while the retry waits for real seconds.
        // Sleeping 2 ms a frame lets that second pass within some 500 frames instead of using up
        // the limit.
        if (frame > 600 && !main().level())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (frame > 600 && main().level() && ++framesAfterFix == 10)
            App::Current()->RequestQuit();
    });
    ASSERT_NE(main().level(), nullptr) << "the fixed file was not picked up";
    EXPECT_EQ(main().state(), Main::State::Drawing);
    size_t reports = 0;
    size_t loaderErrors = 0;
    for (const LogCapture::Line& line : log.Lines()) {
        // Each comparison adds 0 or 1. The report from Main and the loader's own error are counted
        // apart, since either could repeat without the other.
        reports += line.message.find("Main: level 1: Levels/Duel.json, named by levelNames[0] of "
                                     "LevelTables/Test could not be loaded") != std::string::npos;
        // rfind with position 0 matches only at the start of the message, so the report that
        // mentions the same path further on is not counted.
        loaderErrors += line.message.rfind("Levels/Duel: ", 0) == 0;
    }
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(loaderErrors, 1u) << "the unchanged file was loaded again";
}

TEST_F(MainLoopTest, BothAliveIsAFailAndReplaysTheSameIndex) {
    bool anyBlack = false;
    bool anyComplete = false;
    Run(300, [&](int frame) {
        if (frame == 2)
            GiveCurves(1.0f);  // 0.1 s of play
        StrokeAt(frame, 5);
        // Only the first level counts here. Neither end screen may show, because nobody died and
        // nobody won.
        if (outcomes.empty()) {
            anyBlack |= ui().BlackFrameShown();
            anyComplete |= ui().LevelComplete().IsShown();
        }
    });
    ASSERT_FALSE(outcomes.empty());
    EXPECT_FALSE(outcomes[0]);
    EXPECT_FALSE(anyBlack);
    EXPECT_FALSE(anyComplete);
    // The failed level keeps its index, and the level loaded afterwards is the same one again.
    EXPECT_EQ(main().levelIndex(), 0);
    EXPECT_EQ(main().loadedLevelIndex(), 0);
}

TEST_F(MainLoopTest, NoJudgeWaitDecidesAtOnceWithoutBlackFrame) {
    bool anyBlack = false;
    int finishedAt = -1;
    Run(300, [&](int frame) {
        // Set at frame 1, well before the kill, so the verdict already finds a wait of 0.
        if (frame == 1)
            main().judgeWait = 0.0f;
        if (frame == 2)
            GiveCurves(100.0f);
        StrokeAt(frame, 5);
        if (frame == 20)
            hero().DebugKill();
        anyBlack |= ui().BlackFrameShown();
        // Remembers the first frame that sees an outcome; later levels do not move it.
        if (finishedAt < 0 && !outcomes.empty())
            finishedAt = frame;
    });
    ASSERT_FALSE(outcomes.empty());
    EXPECT_FALSE(outcomes[0]);
    EXPECT_FALSE(anyBlack);
    // Loss: 1 s + 2 s of waits at 60 frames per second, and no judge wait before them.
    EXPECT_LE(finishedAt, 20 + 3 * 60 + 5);
}

TEST_F(MainLoopTest, ReleaseOutsideDrawingOnlyLiftsThePointer) {
    Main::State stateAfterSecondRelease{};
    float timeBefore = 0.0f;
    float timeAfter = 0.0f;
    Run(60, [&](int frame) {
        if (frame == 2)
            GiveCurves(100.0f);
        StrokeAt(frame, 5);  // starts play at frame 7
        // A second press during play, released two frames later. StrokeAt() does nothing at these
        // frames, so the two do not disturb each other.
        if (frame == 20)
            pointerDown = true;
        // Read before the release below takes effect; the value at frame 23 is the first one after
        // it. A restarted play time would be smaller than this one.
        if (frame == 22)
            timeBefore = main().playingTime();
        if (frame == 22)
            pointerDown = false;
        if (frame == 23) {
            timeAfter = main().playingTime();
            stateAfterSecondRelease = main().state();
        }
    });
    EXPECT_EQ(stateAfterSecondRelease, Main::State::Playing);
    EXPECT_GT(timeAfter, timeBefore);  // the release did not restart the play time
}

// A fighter's fixed step runs before the play time moves its goal, so each is also told the goal of the next
// step: the curve at the play time that step will use.
TEST_F(MainLoopTest, EachFighterIsToldTheNextStepsGoal) {
    std::vector<std::array<float, 5>> seen;  // play time, then goal and next goal x of hero and enemy
    Run(40, [&](int frame) {
        if (frame == 2)
            GiveCurves(100.0f);
        StrokeAt(frame, 5);
        // Play starts with the release at frame 7. Waiting until after frame 12 gives both
        // fighters some fixed steps, so their goals come from the curve and not from the drawing
        // phase.
        if (frame > 12 && main().state() == Main::State::Playing) {
            seen.push_back({main().playingTime(), hero().SwordPositionGoal().x, hero().SwordNextGoal().x,
                            enemy().SwordPositionGoal().x, enemy().SwordNextGoal().x});
        }
    });
    // Without enough samples the loop below would check little or nothing and still pass.
    ASSERT_GE(seen.size(), 10u);
    for (const auto& [time, heroGoal, heroNext, enemyGoal, enemyNext] : seen) {
        // On a LineSpline x equals the time, so the next goal must carry the current play time
        // itself, and the goal in use must lie one step behind it.
        EXPECT_FLOAT_EQ(heroNext, time);
        EXPECT_FLOAT_EQ(enemyNext, time);
        EXPECT_GT(heroNext, heroGoal);
        // Both fighters advance by the same amount, so neither runs ahead on its curve.
        EXPECT_FLOAT_EQ(heroNext - heroGoal, enemyNext - enemyGoal);
    }
}

TEST_F(MainLoopTest, PointerHeldOnOnePixelAddsOneSample) {
    Run(40, [&](int frame) {
        if (frame == 5) {
            pointerDown = true;
            pointerPos = {200, 300};
        }
    });
    // Some 35 frames of holding still add nothing, so the number of samples depends on movement
    // and not on how long the finger is down.
    EXPECT_EQ(main().locusDrawer->heroScreenPoints().size(), 1u);
}

TEST_F(MainLoopTest, PointerDriverDrawsOneStrokePerLevel) {
    std::vector<Vec2> stroke = StrokeScript::Line({0.3f, 0.5f}, {0.8f, 0.5f}, 12, 540, 960);
    PointerDriver driver(stroke, 5 * PointerDriver::kPointInterval);
    size_t samplesAtRelease = 0;
    Run(400, [&](int) {
        // Remembers the state before the driver's step; down before and up after marks the frame
        // of the release.
        bool wasDown = pointerDown;
        driver.Step(main(), pointerDown, pointerPos);
        // The samples are counted in the release frame of the first stroke only, before drawing
        // for a later level can replace them.
        if (wasDown && !pointerDown && samplesAtRelease == 0) {
            samplesAtRelease = main().locusDrawer->heroScreenPoints().size();
        }
    });
    // At 60 frames per second the driver moves on by one point a frame, so every point of the
    // stroke becomes one sample.
    EXPECT_EQ(samplesAtRelease, stroke.size());
    ASSERT_GE(outcomes.size(), 2u);  // both alive: failed, replayed, drawn again
}

// The driver in the game at other frame rates: the same stroke, drawn in the same game time, from its first
// point to its last.
class MainLoopFrameRateTest : public MainLoopTest, public ::testing::WithParamInterface<double> {};

TEST_P(MainLoopFrameRateTest, PointerDriverDrawsTheSameStrokeInTheSameTime) {
    const double hz = GetParam();
    std::vector<Vec2> stroke = StrokeScript::Line({0.3f, 0.5f}, {0.8f, 0.5f}, 12, 540, 960);
    PointerDriver driver(stroke, 5 * PointerDriver::kPointInterval);
    std::vector<Vec2> samples;
    double pressTime = -1.0;
    double releaseTime = -1.0;
    // Four seconds of game time at each rate: 120 frames at 30 Hz, 960 at 240 Hz.
    Run(static_cast<int>(4 * hz), [&](int) {
        bool wasDown = pointerDown;
        driver.Step(main(), pointerDown, pointerPos);
        if (!wasDown && pointerDown && pressTime < 0.0)
            pressTime = Time::time();
        if (wasDown && !pointerDown && releaseTime < 0.0) {
            releaseTime = Time::time();
            // A copy, since the drawer's own list may change once the next stroke begins.
            samples = main().locusDrawer->heroScreenPoints();
        }
    }, static_cast<float>(1.0 / hz));
    ASSERT_GE(releaseTime, 0.0);
    const double frameTime = 1.0 / hz;
    // Twelve points at 1/60 s each take 0.2 s. Press and release can only happen on a frame, so
    // the measured time may be off by one frame either way: 0.167 to 0.233 s at 30 Hz. The 1e-6
    // absorbs rounding.
    EXPECT_GE(releaseTime - pressTime, 12.0 / 60.0 - frameTime - 1e-6);
    EXPECT_LE(releaseTime - pressTime, 12.0 / 60.0 + frameTime + 1e-6);
    ASSERT_FALSE(samples.empty());
    // First and last point must be hit exactly at every rate; a slow rate may skip points in
    // between but must not cut the stroke short.
    EXPECT_EQ(samples.front(), stroke.front());
    EXPECT_EQ(samples.back(), stroke.back());
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_FLOAT_EQ(samples[i].y, stroke.front().y);
        // Strictly rising x means that no sample is repeated and the stroke never runs backwards,
        // even when frames are shorter than the point interval.
        EXPECT_GT(samples[i].x, samples[i - 1].x);
    }
    // About one sample a frame.
    EXPECT_NEAR(static_cast<double>(samples.size()), 11.0 * hz / 60.0 + 1.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, MainLoopFrameRateTest, ::testing::Values(30.0, 60.0, 120.0, 240.0));

TEST_F(MainLoopTest, ReceivedRewardSuppressesInterstitialAndResetsTimer) {
    // The enemy carries a sword the player does not own; the interstitial is overdue (interval 0).
    assets_.Write("Swords/NewSword.json", R"({"name":"NewSword"})");
    // Replaces the fixture's table before Run() loads anything, so that level 0 gives its enemy
    // the unowned sword.
    assets_.Write("EquipTables/Test.json", R"({"entries":[{"levelIndex":0,"swordName":"NewSword"}]})");
    assets_.Write("UI/NewSwordUi.json", R"({"name":"NewSwordUi","components":[{"type":"NewSwordUi"}]})");
    float timerAtEnd = -1.0f;
    Run(600, [&](int frame) {
        // The main object exists only once the game runs, so its fields are set from inside the
        // first frames, long before the level ends.
        if (frame == 1) {
            main().interstitialInterval = 0.0f;
            main().newSwordUiPrefab = "UI/NewSwordUi";
            OfferAds(true);
        }
        // The reward screen is accepted as soon as the rewarded advertisement is ready.
        NewSwordUi* screen = main().gameObject()->GetComponentInChildren<NewSwordUi>();
        // Asked anew in each frame, because the screen appears after the win and the rewarded
        // advertisement needs its loading time.
        if (screen && services().RewardedReady())
            screen->OnDownAccept();
        if (frame == 2)
            GiveCurves(100.0f);
        StrokeAt(frame, 5);
        if (frame == 30 && outcomes.empty())
            enemy().DebugKill();
        // Takes the timer in the first frame that sees the outcome; later it would have grown
        // again.
        if (timerAtEnd < 0.0f && !outcomes.empty())
            timerAtEnd = main().interstitialTimer();
    });
    ASSERT_FALSE(outcomes.empty());
    EXPECT_TRUE(outcomes[0]);
    EXPECT_EQ(adSdk_->RewardedShows(), 1);
    EXPECT_EQ(adSdk_->InterstitialShows(), 0);
    EXPECT_GE(timerAtEnd, 0.0f);
    // 0.05 s is three frames at 60 frames per second, so the timer must have been set back right
    // around the end of the level.
    EXPECT_LT(timerAtEnd, 0.05f);
    EXPECT_TRUE(main().saveData().IsUnlockedSword("NewSword"));
    // The sword must be in the stored preferences as well as in memory, or it would be lost at the
    // next start.
    EXPECT_NE(PlayerPrefs::GetString("saveData", "").find("NewSword"), std::string::npos);
}

TEST_F(MainLoopTest, OverdueInterstitialFollowsALevelWithoutReward) {
    Run(400, [&](int frame) {
        if (frame == 1) {
            main().interstitialInterval = 0.0f;
            OfferAds(false);
        }
        // Short curves with both fighters alive: the level fails, so no reward is offered and only
        // the interstitial is left.
        if (frame == 2)
            GiveCurves(1.0f);
        StrokeAt(frame, 5);
    });
    ASSERT_FALSE(outcomes.empty());
    EXPECT_GE(adSdk_->InterstitialShows(), 1);
}

TEST_F(MainLoopTest, InterstitialTimerStopsWhileAnAdPlays) {
    float before = 0.0f;
    float during = 0.0f;
    bool sawAdPlaying = false;
    Run(700, [&](int frame) {
        if (frame == 1) {
            main().interstitialInterval = 0.0f;
            // Two seconds on screen give about 120 frames in which a running timer would be
            // noticed.
            OfferAds(true, 2.0f);
        }
        if (frame == 2)
            GiveCurves(1.0f);
        StrokeAt(frame, 5);
        if (services().AdPlaying()) {
            // The first frame with the advertisement fixes the value to compare with; the second
            // variable is overwritten until the last such frame.
            if (!sawAdPlaying)
                before = main().interstitialTimer();
            sawAdPlaying = true;
            during = main().interstitialTimer();
        }
    });
    ASSERT_TRUE(sawAdPlaying);
    EXPECT_FLOAT_EQ(before, during);
    // Checked after the run: once the advertisement is over, physics must not be left paused.
    EXPECT_TRUE(main().physicsPaused() == false);
}

TEST_F(MainLoopTest, EnvironmentSceneChangesEveryTenLevelsAndStaysOnALoss) {
    for (const char* name : {"EnvA", "EnvB", "EnvC"}) {
        assets_.Write(
            std::string("Scenes/") + name + ".json",
            std::string(R"({"name":")") + name +
                R"(","components":[{"type":"EnvScene","useBackgroundColor":true,"backgroundColor":[0.1,0.2,0.3,1]}]})");
    }
    std::string scene = kScene;
    // The 16 characters are exactly the text searched for. The new text shortens the judge wait,
    // so that 41 levels fit into the frame limit, and names the three environment scenes.
    scene.replace(scene.find("\"judgeWait\": 1.5"), 16,
                  R"("judgeWait": 0.1, "envSceneNames": ["EnvA", "EnvB", "EnvC"])");
    assets_.Write("Scenes/Test.json", scene);
    std::vector<std::string> envPerLevel;
    int lossAt = 12;  // the level played as the 13th is lost once, then won
    bool lost = false;
    AppOptions options;
    options.headless = true;
    options.frames = 20000;
    // Sets up the app itself instead of using Run(), because it decides levels by killing a
    // fighter and never touches the pointer.
    options.pointerScript = [&](int frame, bool&, Vec2&) {
        Main* m = host_.main();
        if (!m)
            return;
        (void)frame;
        // Once a fighter is dead the level counts as settled, which keeps later frames from
        // killing again in the same level.
        if (m->state() == Main::State::Drawing && m->level() && !m->level()->IsSettled()) {
            bool loseThisOne = m->levelIndex() == lossAt && !lost;
            if (loseThisOne) {
                lost = true;
                m->level()->Players()[0]->DebugKill();
            } else {
                m->level()->Players()[1]->DebugKill();
            }
        }
    };
    // The callback is set before the app exists, so it reaches the app through this pointer,
    // filled in just before the run.
    App* appPtr = nullptr;
    host_.onLevelFinished = [&](Main& m, bool) {
        envPerLevel.push_back(m.envScene() ? m.envScene()->gameObject()->scene()->name() : "none");
        // The index has already moved on when a win is reported: winning level 39 makes it 40 and
        // ends the run. The environment recorded above is still the one the finished level was
        // played in.
        if (m.levelIndex() >= 40 && appPtr)
            appPtr->RequestQuit();
    };
    App app(options, std::make_unique<NullWindow>());
    appPtr = &app;
    ASSERT_EQ(app.Run(host_), 0);
    ASSERT_EQ(envPerLevel.size(), 41u);  // 40 wins and one loss
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // Ten levels share a scene and the three names repeat: level 25 gives 25 / 10 % 3 = 2,
        // EnvC, and level 30 gives 0, EnvA again.
        expected.push_back(i / 10 % 3 == 0 ? "EnvA" : (i / 10 % 3 == 1 ? "EnvB" : "EnvC"));
        // The lost level is played twice, so its scene appears once more in the list.
        if (i == lossAt)
            expected.push_back(expected.back());
    }
    EXPECT_EQ(envPerLevel, expected);
    // Only one environment scene is loaded beside the main scene.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
}

}  // namespace

namespace {

TEST(EnemyBladeTest, NeverTheHerosOwnMaterial) {
    auto blue = std::make_shared<Material>("BlueBlade", Color(0, 0, 1));
    auto red = std::make_shared<Material>("RedBlade", Color(1, 0, 0));
    auto green = std::make_shared<Material>("GreenBlade", Color(0, 1, 0));
    // The order matters: the first default is preferred, and the second is used only when the hero
    // already carries the first.
    std::vector<MaterialPtr> defaults = {red, green};
    struct Case {
        MaterialPtr table, hero, expected;
    };
    const Case cases[] = {
        {blue, blue, red},      // same as the hero: the first default
        {red, red, green},      // the hero's is the first default itself: the second
        {nullptr, blue, red},   // the table names none: the first default
        {nullptr, red, green},  // ...which is the hero's: the second
        {green, blue, green},   // different: kept
        {blue, nullptr, blue},  // a missing hero material replaces nothing
    };
    for (const Case& c : cases) {
        // Either material may be null in these cases, so the message checks before it reads a
        // name.
        EXPECT_EQ(Main::ChooseEnemyBlade(c.table, c.hero, defaults), c.expected)
            << (c.table ? c.table->name : "none") << " vs " << (c.hero ? c.hero->name : "none");
    }
}

}  // namespace
