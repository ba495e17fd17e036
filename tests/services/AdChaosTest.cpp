// The ad-mediation stand-in in chaos mode, the ad service's handling of callbacks that come late, twice, out
// of order or not at all, and ten thousand mixed reward and interstitial flows through the system service
// against the misbehaving SDK with a simulated player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "FakeAnalyticsSdk.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalConversionSdk.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/LocalStoreReview.h"
#include "services/AdKeysManual.h"
#include "services/AdService.h"
#include "services/SystemService.h"
#include "support/TempDir.h"

using Oxnar::AdKeys;
using Oxnar::AdKeysManual;
using Oxnar::HyperCasual::AdService;
using Oxnar::HyperCasual::IAdAnalytics;
using Oxnar::HyperCasual::SystemService;

namespace {

// The hand-fired callbacks further down carry these same ids, so they must stay equal to what
// TestKeys hands the service.
constexpr const char* kInterstitialId = "inter";
constexpr const char* kRewardedId = "reward";

// Used as the service's keysFactory; each call builds a new object that the caller owns.
std::unique_ptr<AdKeys> TestKeys() {
    return std::make_unique<AdKeysManual>("key", kInterstitialId, kRewardedId, "", "");
}

// ---- The stand-in in chaos mode ----

// Everything the SDK delivers, with the stand-in's impression and the time it arrived.
struct Delivery {
    std::string name;
    // Counts shows from 1; the SDK reports 0 when it is not delivering a callback.
    int impression;
    double at;
    bool operator==(const Delivery&) const = default;
};

class ChaosSdkTest : public ::testing::Test {
protected:
    void SetUp() override { Subscribe(sdk, deliveries); }

    // The handlers keep references to the target, the list and this fixture, so all three must
    // outlive the target's last Poll. A test with its own SDK has to subscribe it separately,
    // because SetUp covers only the member sdk.
    void Subscribe(LocalAdMediationSdk& target, std::vector<Delivery>& into) {
        auto& ev = target.events();
        auto record = [&target, &into, this](const char* name) {
            // The impression can only be read here, while the SDK is inside the callback;
            // afterwards it is 0 again.
            into.push_back({name, target.DeliveringImpression(), clock});
        };
        ev.rewardedReceivedReward.Subscribe([record](const std::string&, const IAdMediationSdk::Reward&,
                                                     const IAdMediationSdk::AdInfo&) { record("reward"); });
        ev.rewardedHidden.Subscribe(
            [record](const std::string&, const IAdMediationSdk::AdInfo&) { record("hidden"); });
        ev.rewardedRevenuePaid.Subscribe(
            [record](const std::string&, const IAdMediationSdk::AdInfo&) { record("revenue"); });
        ev.rewardedDisplayFailed.Subscribe(
            [record](const std::string&, const IAdMediationSdk::ErrorInfo&, const IAdMediationSdk::AdInfo&) {
                record("displayFailed");
            });
    }
    // Zero delays let a single Poll of no duration finish the initialisation. The chaos settings
    // are left alone, so a test can set them beforehand.
    static void Initialise(LocalAdMediationSdk& target) {
        target.settings().initDelaySeconds = 0.0f;
        target.settings().loadLatencySeconds = 0.0f;
        target.settings().adSeconds = 0.0f;
        target.InitializeSdk();
        target.Poll(0.0f);
    }
    // One shown and closed rewarded advertisement, then frames until everything queued has come.
    void ShowAndClose(LocalAdMediationSdk& target, float settleSeconds = 1.0f) {
        // With no load latency, the zero-length Poll makes the advertisement ready without moving
        // the clock. Nothing is polled between the show and the close, so the callbacks come in
        // the settling frames at the earliest.
        target.LoadRewardedAd(kRewardedId);
        Poll(target, 0.0f);
        target.ShowRewardedAd(kRewardedId);
        target.Close();
        for (float t = 0.0f; t < settleSeconds; t += 0.05f)
            Poll(target, 0.05f);
    }
    void Poll(LocalAdMediationSdk& target, float dt) {
        // Moved before the SDK is polled, so a delivery is stamped with the end of its frame: the
        // first 0.05 s frame gives 0.05.
        clock += dt;
        target.Poll(dt);
    }

    LocalAdMediationSdk sdk;
    std::vector<Delivery> deliveries;
    // Shared by every SDK a test creates and not reset between them, so times from two runs differ
    // by an offset.
    double clock = 0.0;
};

TEST_F(ChaosSdkTest, ChaosOffDeliversEachCallbackOnceInOrderAtTheNextPoll) {
    Initialise(sdk);
    ShowAndClose(sdk);
    // Loading and showing take no time here, so all three callbacks arrive in the first settling
    // frame, at 0.05. The times are compared with a tolerance because the clock sums float steps.
    const std::vector<Delivery> expected = {{"revenue", 1, 0.05}, {"reward", 1, 0.05}, {"hidden", 1, 0.05}};
    ASSERT_EQ(deliveries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(deliveries[i].name, expected[i].name);
        EXPECT_EQ(deliveries[i].impression, expected[i].impression);
        EXPECT_NEAR(deliveries[i].at, expected[i].at, 1e-6);
    }
    EXPECT_EQ(sdk.DeliveringImpression(), 0);
}

TEST_F(ChaosSdkTest, EachKnobDoesItsOwnMischief) {
    using Chaos = LocalAdMediationSdk::Chaos;
    struct Case {
        const char* what;
        Chaos chaos;
        std::vector<std::string> order;  // names delivered for one closed advertisement
    };
    // Starts from one base with chaos switched on and overwrites just the member that the pointer
    // names, so each case shows the effect of a single setting. The base is filled by position and
    // depends on the order of the fields in Chaos.
    const auto only = [](float Chaos::*knob, float rate) {
        Chaos c{true, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
        c.*knob = rate;
        return c;
    };
    const Case cases[] = {
        {"drop", only(&Chaos::dropRate, 1.0f), {}},
        {"duplicate",
         only(&Chaos::duplicateRate, 1.0f),
         {"revenue", "revenue", "reward", "reward", "hidden", "hidden"}},
        // All three come in the same Poll; each swaps with the next, so the first ends up last.
        {"reorder", only(&Chaos::reorderRate, 1.0f), {"reward", "hidden", "revenue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalAdMediationSdk local;
        // Set before Initialise, which changes only the three timing settings.
        local.settings().chaos = c.chaos;
        std::vector<Delivery> got;
        Subscribe(local, got);
        Initialise(local);
        ShowAndClose(local);
        std::vector<std::string> names;
        for (const Delivery& d : got)
            names.push_back(d.name);
        EXPECT_EQ(names, c.order);
    }
}

TEST_F(ChaosSdkTest, DelaysAreBoundedAndSeededRunsRepeat) {
    // Plays fifty shows on a fresh SDK. Drops, display failures and load failures are set to zero
    // so that each show yields its three callbacks; duplicates may add to them, which the size
    // check below allows for.
    auto run = [this](std::uint32_t seed, std::vector<Delivery>& got) {
        LocalAdMediationSdk local;
        local.settings().seed = seed;
        local.settings().chaos.enabled = true;
        local.settings().chaos.dropRate = 0.0f;
        local.settings().chaos.delayRate = 1.0f;
        local.settings().chaos.maxDelaySeconds = 0.8f;
        local.settings().chaos.displayFailureRate = 0.0f;
        local.settings().chaos.loadFailureRate = 0.0f;
        Subscribe(local, got);
        Initialise(local);
        for (int i = 0; i < 50; ++i) {
            const double closedAt = clock;
            const std::size_t before = got.size();
            // Settling for 1 s outlasts the longest possible delivery, 0.8 s of delay plus one
            // frame of 0.05 s. So a show's callbacks are all in before the next show starts, and
            // show i delivers only impression i + 1.
            ShowAndClose(local, 1.0f);
            for (std::size_t k = before; k < got.size(); ++k) {
                EXPECT_EQ(got[k].impression, i + 1);
                // A callback that falls due between two frames waits for the next Poll, hence the
                // extra 0.05 on top of the 0.8 limit.
                EXPECT_LE(got[k].at - closedAt, 0.8 + 0.05 + 1e-6) << got[k].name;
            }
        }
        return local.Counts();
    };
    std::vector<Delivery> first, second, other;
    const LocalAdMediationSdk::ChaosCounts counts = run(11, first);
    run(11, second);
    run(12, other);
    EXPECT_GT(counts.delayed, 100);
    // Each show's three callbacks arrive, each at least once.
    EXPECT_EQ(first.size(), 150u + static_cast<std::size_t>(counts.duplicated));
    EXPECT_EQ(first.size(), second.size());
    // Bounded by the shorter list because the size check above does not stop the test. If either
    // list is empty the loop does not run, so first[0] and second[0] are not touched.
    for (std::size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        EXPECT_EQ(first[i].name, second[i].name) << i;
        // The second run starts where the clock stood after the first, so times are measured from
        // each run's own first delivery.
        EXPECT_NEAR(first[i].at - first[0].at, second[i].at - second[0].at, 1e-6) << i;
    }
    EXPECT_NE(first, other);
}

TEST_F(ChaosSdkTest, ChaosFailsAtLeastItsOwnShareOfLoadsAndShows) {
    LocalAdMediationSdk local;
    local.settings().chaos = {true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f};
    int loadFailures = 0;
    int displayFailures = 0;
    local.events().rewardedLoadFailed.Subscribe(
        [&](const std::string&, const IAdMediationSdk::ErrorInfo&) { ++loadFailures; });
    local.events().rewardedDisplayFailed.Subscribe(
        [&](const std::string&, const IAdMediationSdk::ErrorInfo& e, const IAdMediationSdk::AdInfo&) {
            // Adds 1 only for failures with this message; display failures reported for another
            // reason are not counted.
            displayFailures += e.message == "display failed";
        });
    Initialise(local);
    int shows = 0;
    for (int i = 0; i < 400; ++i) {
        local.LoadRewardedAd(kRewardedId);
        local.Poll(0.0f);
        // A failed load leaves nothing to show, so shows counts only the loads that worked, about
        // 200 of the 400.
        if (!local.IsRewardedAdReady(kRewardedId))
            continue;
        ++shows;
        local.ShowRewardedAd(kRewardedId);
        local.Close();
        local.Poll(0.0f);
    }
    // With an even chance, 400 loads have a standard deviation of 10, so 40 allows four of them.
    // The roughly 200 shows that follow have one near 7, against an allowance of 30.
    EXPECT_NEAR(loadFailures, 200, 40);
    EXPECT_NEAR(displayFailures, shows / 2, 30);
}

TEST(ChaosSdkEnvironment, TheChaosSwitchTurnsChaosModeOnInTheGameSettings) {
    const char* name = LocalAdMediationSdk::kChaosEnvironmentVariable;
    EXPECT_STREQ(name, "STROKEBLADE_AD_CHAOS");
    // The environment belongs to the whole process and may already hold the variable, so the test
    // clears it before checking the default.
    unsetenv(name);
    EXPECT_FALSE(LocalAdMediationSdk::GameSettings().chaos.enabled);
    setenv(name, "0", 1);
    EXPECT_FALSE(LocalAdMediationSdk::GameSettings().chaos.enabled);
    setenv(name, "1", 1);
    // Opened before the settings are read, because reading them is what writes the message.
    LogCapture log;
    const LocalAdMediationSdk::Settings settings = LocalAdMediationSdk::GameSettings();
    // Cleared before the checks, so that chaos mode does not leak into later tests whatever their
    // outcome.
    unsetenv(name);
    EXPECT_TRUE(settings.chaos.enabled);
    EXPECT_TRUE(settings.autoClose);
    EXPECT_TRUE(log.Contains("STROKEBLADE_AD_CHAOS=1"));
}

// ---- The ad service against late, doubled and stray callbacks ----

class RecordingAnalytics : public IAdAnalytics {
public:
    void AddEvent(const std::string&, const std::vector<Param>&) override {}
    // Kept in order of arrival, so a test can compare the whole list and also notice an unexpected
    // extra error.
    void AddErrorEvent(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> errors;
};

// The SDK's callbacks are fired by hand here, so each test sets the exact order and timing.
class AdServiceCallbackTest : public ::testing::Test {
protected:
    // Brings the service to the state the tests begin from, with one interstitial and one rewarded
    // advertisement ready. The SDKs and the key factory must be in place before CoStart runs. The
    // interstitial loads without a request, while the rewarded one is asked for explicitly.
    void SetUp() override {
        Time::Reset();
        Application::SetInternetReachable(true);
        sdk.settings().initDelaySeconds = 0.0f;
        sdk.settings().loadLatencySeconds = 0.2f;
        sdk.settings().adSeconds = 1.0f;
        // The stand-in's own callbacks are all lost; the tests deliver theirs by hand.
        sdk.settings().chaos = {true, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        svc.SetSdks(&sdk, &conversion, &social);
        svc.keysFactory = TestKeys;
        sdk.InitializeSdk();
        routines.Start(svc.CoStart(nullptr, &analytics));
        Frames(1.5f);
        // Successful loads still come through with a drop rate of 1; otherwise no test here could
        // begin.
        ASSERT_TRUE(svc.InterstitialReady());
        svc.LoadRewarded();
        Frames(1.5f);
        ASSERT_TRUE(svc.RewardedReady());
    }

    // The SDK is polled before the routines are stepped, so a show waiting for a callback sees it
    // in the frame in which it arrives.
    void Frame(float dt = 0.1f) {
        Time::AdvanceFrame(dt);
        sdk.Poll(dt);
        routines.Step(dt);
        svc.ManualUpdate();
    }
    void Frames(float seconds) {
        // Rounded, not cut off: a float quotient such as 5.1 / 0.1 can land just below 51, and
        // truncation would then lose a frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.1f)); ++i)
            Frame();
    }
    // Starts a show as the game does and notes when it has ended and what it granted.
    void StartShow(bool rewarded) {
        ended = false;
        granted = false;
        // Everything the coroutine needs is passed as a parameter. Parameters are kept in the
        // coroutine's frame, whereas captures would live in the lambda object, a temporary that is
        // gone after this statement while the routine is still suspended.
        showId = routines.Start([](AdService& s, bool rewarded, bool& ended, bool& granted) -> Routine {
            // (Two statements: g++ 12 destroys a temporary routine chosen by ?: inside co_await twice.)
            if (rewarded)
                co_await s.CoShowRewarded();
            else
                co_await s.CoShowInterstitial();
            granted = s.LastRewardedReceived();
            ended = true;
        }(svc, rewarded, ended, granted));
    }
    // Invoked directly on the event, past the SDK's queue and its chaos, so the handlers run
    // before this call returns.
    void GiveReward() {
        sdk.events().rewardedReceivedReward.Invoke(std::string(kRewardedId), IAdMediationSdk::Reward{},
                                                   Info());
    }
    void RewardedHidden() { sdk.events().rewardedHidden.Invoke(std::string(kRewardedId), Info()); }
    void InterstitialHidden() {
        sdk.events().interstitialHidden.Invoke(std::string(kInterstitialId), Info());
    }
    void RewardedDisplayFailed() {
        sdk.events().rewardedDisplayFailed.Invoke(std::string(kRewardedId), IAdMediationSdk::ErrorInfo{},
                                                  Info());
    }
    static IAdMediationSdk::AdInfo Info() { return {}; }

    // Members are destroyed in reverse order, so suspended routines go before the service they run
    // in, and the service before the SDKs and analytics it was given. Keep that order when adding
    // members.
    LocalAdMediationSdk sdk;
    LocalConversionSdk conversion{""};
    LocalSocialSdk social{""};
    RecordingAnalytics analytics;
    AdService svc;
    RoutineScheduler routines;
    int showId = 0;
    bool ended = false;
    bool granted = false;
};

TEST_F(AdServiceCallbackTest, ARewardAfterTheHiddenCallbackIsGrantedWithinTheWait) {
    // The timings below depend on this value: the reward comes 0.7 s after the hidden callback,
    // inside the 1 s wait.
    ASSERT_FLOAT_EQ(svc.lateRewardWaitTime, 1.0f);
    StartShow(true);
    Frames(1.0f);
    RewardedHidden();
    Frame();
    // The advertisement counts as over once it is hidden, although the show's routine is still
    // running.
    EXPECT_FALSE(svc.Playing());
    EXPECT_FALSE(ended);  // waiting for the reward
    Frames(0.6f);
    GiveReward();
    Frame();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(granted);
    EXPECT_TRUE(svc.LastAdShown());
}

TEST_F(AdServiceCallbackTest, ARewardLaterThanTheWaitIsNotGrantedToThisOrTheNextShow) {
    StartShow(true);
    Frames(1.0f);
    RewardedHidden();
    sdk.Close();
    // 1.2 s is longer than the 1 s wait, so the show ends without a reward.
    Frames(1.2f);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(granted);
    GiveReward();  // arrives with no show waiting
    EXPECT_FALSE(svc.LastRewardedReceived());
    // The hidden callback also asks for a replacement, and this gives it time to load.
    Frames(2.0f);
    ASSERT_TRUE(svc.RewardedReady());
    StartShow(true);
    Frames(0.5f);
    RewardedHidden();  // closed before the end: no reward of its own
    // Outlasts the second show's own wait. A reward remembered from the first show would turn up
    // here as granted.
    Frames(1.5f);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(granted);
}

TEST_F(AdServiceCallbackTest, DisplayFailureAndTheEmergencyButtonEndAtOnce) {
    StartShow(true);
    Frame();
    RewardedDisplayFailed();
    Frame();
    // One frame is enough: a show that failed to appear has no late reward to wait for.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(svc.LastAdShown());
    EXPECT_EQ(analytics.errors, std::vector<std::string>{"AddService.RewardedDisplayFailed"});

    sdk.Close();
    Frames(2.0f);
    ASSERT_TRUE(svc.RewardedReady());
    StartShow(true);
    Frames(1.0f);
    RewardedHidden();
    Frame();
    ASSERT_FALSE(ended);
    svc.OnClickEmergencyNextButton();  // during the wait for a late reward
    Frame();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(granted);
}

TEST_F(AdServiceCallbackTest, ALateCallbackOfTheOtherKindNeitherEndsNorRewardsAShow) {
    // A rewarded show left by the emergency button; its callbacks come during the next interstitial.
    StartShow(true);
    // Long enough for the emergency button to come up, which the next check confirms.
    Frames(5.1f);
    ASSERT_TRUE(svc.EmergencyNextButtonVisible());
    svc.OnClickEmergencyNextButton();
    Frame();
    ASSERT_TRUE(ended);
    sdk.Close();
    StartShow(false);
    Frame();
    GiveReward();
    RewardedHidden();
    // Gives the interstitial's routine a chance to react; if it mistook these callbacks for its
    // own, it would end in this frame.
    Frame();
    EXPECT_TRUE(svc.Playing());
    EXPECT_FALSE(ended);
    EXPECT_FALSE(svc.LastRewardedReceived());
    EXPECT_TRUE(svc.IsRewardedQueued());  // the late hidden callback still asks for a new rewarded one
    InterstitialHidden();
    Frame();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(svc.LastAdShown());
}

TEST_F(AdServiceCallbackTest, ASecondHiddenCallbackOfOneShowIsIgnored) {
    StartShow(false);
    Frame();
    InterstitialHidden();
    Frame();
    ASSERT_TRUE(ended);
    sdk.Close();
    Frames(2.0f);
    ASSERT_TRUE(svc.InterstitialReady());
    // Opened after the first hidden callback, so the message can only come from the second.
    LogCapture log;
    InterstitialHidden();
    // Had the repeated callback been acted on, the newly loaded interstitial would have been taken
    // for used up.
    EXPECT_TRUE(svc.InterstitialReady());
    EXPECT_TRUE(log.Contains("InterstitialHidden ignored: no show is waiting for it"));
}

TEST_F(AdServiceCallbackTest, AShowRequestDuringTheLateRewardWaitEndsAtOnce) {
    StartShow(true);
    Frames(1.0f);
    RewardedHidden();
    Frame();
    ASSERT_FALSE(ended);
    // Stepped by hand outside the scheduler, so its end can be seen apart from the first show. An
    // interstitial is ready since SetUp, so the refusal comes from the running wait. Playing is
    // already false at this point and would not be enough to detect that.
    Routine second = svc.CoShowInterstitial();
    second.Step(0.0f);
    EXPECT_TRUE(second.Done());
    EXPECT_FALSE(svc.Playing());
    // Confirms that the refused request did not reach the SDK.
    EXPECT_EQ(sdk.InterstitialShows(), 0);
}

TEST_F(AdServiceCallbackTest, AStoppedShowLeavesTheServiceFreeForTheNext) {
    StartShow(false);
    // Stopping ends the routine where it is suspended, so the rest of its body does not run.
    routines.Stop(showId);
    // No routine is left to answer this press, and the next show must still be able to start.
    svc.OnClickEmergencyNextButton();
    sdk.Close();
    Frames(2.0f);
    ASSERT_TRUE(svc.InterstitialReady());
    StartShow(false);
    EXPECT_TRUE(svc.Playing());
}

TEST_F(AdServiceCallbackTest, AnUnansweredLoadTimesOutAndIsRetried) {
    // Every load fails and the failure is never reported.
    sdk.settings().chaos = {true, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    svc.loadTimeout = 5.0f;
    // Uses up the ready interstitial. Once it is hidden, the service starts a new load, which
    // fails without any report.
    StartShow(false);
    Frame();
    InterstitialHidden();
    sdk.Close();
    LogCapture log;
    Frames(4.5f);
    // After 4.5 s the 5 s limit has not passed; one more second takes it to 5.5 s.
    EXPECT_TRUE(svc.IsInterstitialLoading());
    Frames(1.0f);
    EXPECT_TRUE(log.Contains("Interstitial Load Timeout: 5s"));
    EXPECT_TRUE(log.Contains("Interstitial Load Failed: 1 t=2"));
    // From here on loads succeed, and 4 s leaves room for both the retry delay and the 0.2 s load.
    sdk.settings().chaos.enabled = false;
    Frames(4.0f);
    EXPECT_TRUE(svc.InterstitialReady());
}

// ---- Ten thousand flows ----

// Mixed reward and interstitial flows through the system service's show routines and the real ad service,
// against the stand-in in chaos mode. The player closes an advertisement once its close button is up and
// presses the emergency next button when it is shown and the advertisement is gone, or after a long wait.
//
// The SDK's callbacks name no impression, so a callback held back past the start of the next show of its kind
// would be taken for that show's. The bound keeps every hold-back shorter than the late-reward wait and the
// load latency, so a show's callbacks all arrive before the next show of its kind can start.
class AdChaosFlowsTest : public ::testing::Test {
protected:
    static constexpr int kFlows = 10000;
    static constexpr float kDt = 0.05f;
    static constexpr float kLongWaitSeconds = 20.0f;  // the player gives up on an advertisement that stays up
    // Simulated time, not real time: at 0.05 s a frame it comes to about 8000 frames.
    static constexpr float kReadyBoundSeconds = 400.0f;

    void SetUp() override {
        // Thousands of chaotic flows would flood the output with log lines. TearDown turns it back
        // on.
        Log::SetStderrEnabled(false);
        // The scheduler is shared by the whole process; routines left by another test would
        // otherwise be stepped along with this one.
        App::Routines().StopAll();
        Time::Reset();
        // This seed, the SDK's seed and the generator in the test body are all fixed, so a failing
        // flow number can be found again.
        Random::Seed(3);
        Application::SetInternetReachable(true);
        // Points saved data at this test's own folder before PlayerPrefs is opened, so no earlier
        // values are read.
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());

        LocalAdMediationSdk::Settings& s = sdk_.settings();
        s.seed = 20261222;
        s.initDelaySeconds = 0.2f;
        s.loadLatencySeconds = 1.0f;
        s.adSeconds = 1.0f;
        s.chaos.enabled = true;
        ASSERT_LT(s.chaos.maxDelaySeconds, s.loadLatencySeconds);

        ads_.SetSdks(&sdk_, &conversion_, &social_);
        ads_.keysFactory = TestKeys;
        ASSERT_LT(s.chaos.maxDelaySeconds, ads_.lateRewardWaitTime);
        service_.adService = &ads_;
        service_.storeReview = &review_;
        // 2^30 seconds is about 34 years, far beyond the simulated time, so no review request
        // comes between the flows.
        service_.reviewRequestTimeInSeconds = 1 << 30;
        auto analytics = std::make_unique<FakeAnalyticsSdk>();
        // Taken before ownership moves into the service, because the test still has to answer the
        // analytics check below.
        FakeAnalyticsSdk* analyticsSdk = analytics.get();
        service_.SetAnalyticsSdk(std::move(analytics));
        // Done before the SDK starts, so that no delivery is missed.
        SubscribeToDeliveries();
        sdk_.InitializeSdk();
        service_.ManualStart({}, nullptr);
        // One step lets the start routines run before the check is answered.
        App::Routines().Step(kDt);
        analyticsSdk->FinishCheck(IAnalyticsSdk::DependencyStatus::Available);
    }
    void TearDown() override {
        // The shared scheduler outlives this fixture, so routines that refer to its services must
        // be gone before the members are destroyed.
        App::Routines().StopAll();
        Application::SetPersistentDataPath("");
        Log::SetStderrEnabled(true);
    }

    void SubscribeToDeliveries() {
        auto& ev = sdk_.events();
        ev.rewardedReceivedReward.Subscribe(
            [this](const std::string&, const IAdMediationSdk::Reward&, const IAdMediationSdk::AdInfo&) {
                const int impression = sdk_.DeliveringImpression();
                // Impressions start at 1 and each flow makes one, so index 0 stays unused and
                // 10000 still fits the 10002 entries. The check keeps any other number from
                // writing outside the list.
                if (impression > 0 && impression < static_cast<int>(rewardDelivered_.size()))
                    rewardDelivered_[static_cast<std::size_t>(impression)] = true;
                // Counted for the report only: a reward from an earlier show may well arrive now,
                // as long as it is not granted to this one.
                if (flowRunning_ && impression != impression_)
                    ++strayRewardsDuringFlows_;
            });
        auto failed = [this](const std::string&, const IAdMediationSdk::ErrorInfo&,
                             const IAdMediationSdk::AdInfo&) {
            // Failures that arrive late for an earlier show are left out.
            if (flowRunning_ && sdk_.DeliveringImpression() == impression_)
                ++displayFailures_;
        };
        ev.rewardedDisplayFailed.Subscribe(failed);
        ev.interstitialDisplayFailed.Subscribe(failed);
    }

    // One rendered frame: the player, time, the SDK's callbacks, the routines, the system service.
    void Frame() {
        // The player acts first, on what the previous frame left on screen; the callbacks of a
        // close made here can arrive in this frame's Poll.
        Play();
        Time::AdvanceFrame(kDt);
        sdk_.Poll(kDt);
        App::Routines().Step(kDt);
        service_.ManualUpdate(kDt);
        // Falls back to zero whenever the button is hidden, so it measures one unbroken
        // appearance.
        buttonUpSeconds_ = ads_.EmergencyNextButtonVisible() ? buttonUpSeconds_ + kDt : 0.0f;
    }
    void Play() {
        const LocalAdMediationSdk::AdScreen* ad = sdk_.CurrentAd();
        if (ad && ad->closeAvailable)
            sdk_.Close();
        if (!ads_.EmergencyNextButtonVisible())
            return;
        // Asks the SDK again instead of using ad, which may be out of date after the Close above.
        // No advertisement with the button still up means that the hidden callback was lost or is
        // late.
        if (!sdk_.CurrentAd() || buttonUpSeconds_ >= kLongWaitSeconds) {
            ads_.OnClickEmergencyNextButton();
            ++emergencies_;
        }
    }
    // Frames until ready; false when the bound passes first.
    bool WaitUntilReady(bool rewarded, double& waited) {
        waited = 0.0;
        // Readiness is tested before each frame, so an advertisement that is already loaded gives
        // a wait of 0.
        while (!(rewarded ? service_.RewardedReady() : service_.InterstitialReady())) {
            if (waited > kReadyBoundSeconds)
                return false;
            Frame();
            waited += kDt;
        }
        return true;
    }
    void Fail(int flow, const std::string& what) {
        ++violations_;
        // Every violation is counted, but only the first ten are described, to keep a systematic
        // failure readable.
        if (firstViolations_.size() < 10)
            firstViolations_.push_back("flow " + std::to_string(flow) + ": " + what);
    }

    TempDir data_;
    LocalAdMediationSdk sdk_;
    LocalConversionSdk conversion_{""};
    LocalSocialSdk social_{""};
    LocalStoreReview review_;
    AdService ads_;
    SystemService service_;

    bool flowRunning_ = false;
    // The number the current flow's show should have; deliveries carrying another number belong to
    // a different show.
    int impression_ = 0;
    // By impression: a reward callback of that show arrived, at any time.
    std::vector<char> rewardDelivered_ = std::vector<char>(kFlows + 2, 0);
    float buttonUpSeconds_ = 0.0f;
    int strayRewardsDuringFlows_ = 0;
    int displayFailures_ = 0;
    int emergencies_ = 0;
    int violations_ = 0;
    std::vector<std::string> firstViolations_;
};

TEST_F(AdChaosFlowsTest, TenThousandMixedFlowsEndInTimeAndRewardExactlyTheirOwnShow) {
    // The slowest regular ending is a lost hidden callback: the advertisement runs, the emergency
    // button comes up, and the late-reward wait may follow. The sum adds the longest callback
    // delay and 1 s of slack. The player's 20 s patience is not part of it, because he closes an
    // advertisement as soon as he can.
    const float flowBound = sdk_.settings().adSeconds + ads_.emergencyNextButtonWaitTime +
                            sdk_.settings().chaos.maxDelaySeconds + ads_.lateRewardWaitTime + 1.0f;
    // The standard fixes this generator's output, and the plain remainders used below avoid
    // distributions that differ between libraries. Each completed flow draws twice, for its kind
    // and for the pause after it, so another draw would change the whole sequence.
    std::mt19937 game(7);
    int flowsRun = 0, rewardedFlows = 0, rewardsGranted = 0, rewardsLostToChaos = 0;
    double longestFlow = 0.0, longestReadyWait = 0.0;
    struct RewardedShow {
        int flow, impression;
        bool granted;
    };
    // Judged only after the last flow, since a reward can arrive after its show has ended.
    std::vector<RewardedShow> rewardedShows;
    rewardedShows.reserve(kFlows);
    for (int flow = 0; flow < kFlows; ++flow) {
        const bool rewarded = game() % 2 == 0;
        ++flowsRun;
        if (rewarded) {
            service_.LoadRewarded();  // the game asks for one when a level may offer a reward
            ++rewardedFlows;
        }
        double waited = 0.0;
        if (!WaitUntilReady(rewarded, waited)) {
            Fail(flow, "no advertisement became ready");
            // Stops the run, because each later flow could again wait out the full limit.
            break;
        }
        longestReadyWait = std::max(longestReadyWait, waited);

        const int requestsBefore = sdk_.ShowRequests();
        // Set before the routine starts, since the show is requested while it starts. The SDK
        // numbers its shows from 1, so after 41 requests the next is 42.
        impression_ = requestsBefore + 1;
        flowRunning_ = true;
        bool ended = false, granted = false;
        App::Routines().Start([](SystemService& s, bool rewarded, bool& ended, bool& granted) -> Routine {
            // (Two statements: g++ 12 destroys a temporary routine chosen by ?: inside co_await twice.)
            if (rewarded)
                co_await s.CoShowRewarded();
            else
                co_await s.CoShowInterstitial();
            granted = s.LastRewardedReceived();
            ended = true;
        }(service_, rewarded, ended, granted));
        // Start runs the routine up to its first wait, so the request can be checked before any
        // frame has passed.
        if (sdk_.ShowRequests() != requestsBefore + 1)
            Fail(flow, "no show was requested of the SDK");

        double seconds = 0.0;
        // A flow that ends while it is being started skips the loop and counts as 0 s.
        while (!ended && seconds <= flowBound) {
            Frame();
            seconds += kDt;
        }
        // Rewards that arrive between flows are not strays during a flow.
        flowRunning_ = false;
        longestFlow = std::max(longestFlow, seconds);
        if (!ended) {
            Fail(flow, "still waiting after " + std::to_string(flowBound) + " s");
            break;
        }
        if (rewarded)
            rewardedShows.push_back({flow, impression_, granted});
        if (service_.AdPlaying())
            Fail(flow, "Playing after the flow");
        if (sdk_.CurrentAd())
            Fail(flow, "the advertisement is still on screen");
        // The two conditions exclude each other, so each rewarded flow that gets here adds 1 to
        // exactly one of these counters.
        rewardsGranted += rewarded && granted;
        rewardsLostToChaos += rewarded && !granted;

        // The level between two advertisements.
        const int levelFrames = static_cast<int>(game() % 40);
        // Between 0 and 39 frames, at most 1.95 s. With 0 the next flow begins at once, which puts
        // late callbacks closest to the following show.
        for (int i = 0; i < levelFrames; ++i)
            Frame();
    }

    // Whatever is still held back arrives; then each rewarded show was granted exactly when its own reward
    // came, however late, and never for another show's.
    for (int i = 0; i < static_cast<int>(2.0f / kDt); ++i)
        Frame();
    // Checks both directions: no grant without the show's own reward, and no delivered reward left
    // ungranted. A doubled reward only sets the same flag again.
    for (const RewardedShow& show : rewardedShows) {
        const bool delivered = rewardDelivered_[static_cast<std::size_t>(show.impression)] != 0;
        if (show.granted != delivered)
            Fail(show.flow, show.granted ? "granted without its own reward" : "its own reward was lost");
    }

    const LocalAdMediationSdk::ChaosCounts& chaos = sdk_.Counts();
    // Printed on success too, so a change in how often each kind of chaos occurs can be seen while
    // the test still passes.
    std::printf(
        "flows %d (rewarded %d), rewards granted %d, rewarded without reward %d, emergency endings %d, "
        "display failures %d, stray rewards during flows %d; callbacks dropped %d, delayed %d, "
        "duplicated %d, reordered %d; longest flow %.2f s (bound %.2f), longest wait for a load %.1f s, "
        "simulated %.0f s\n",
        flowsRun, rewardedFlows, rewardsGranted, rewardsLostToChaos, emergencies_, displayFailures_,
        strayRewardsDuringFlows_, chaos.dropped, chaos.delayed, chaos.duplicated, chaos.reordered,
        longestFlow, flowBound, longestReadyWait, Time::unscaledTime());
    // Recorded properties go into the test framework's report file, apart from the printed line.
    RecordProperty("flows", flowsRun);
    RecordProperty("rewardsGranted", rewardsGranted);
    RecordProperty("emergencyEndings", emergencies_);
    RecordProperty("displayFailures", displayFailures_);

    for (const std::string& v : firstViolations_)
        ADD_FAILURE() << v;
    // Covers violations beyond the ten that were described.
    EXPECT_EQ(violations_, 0);
    // The chaos did reach every path.
    EXPECT_GT(rewardsGranted, rewardedFlows / 2);
    EXPECT_GT(rewardsLostToChaos, 0);
    EXPECT_GT(emergencies_, 0);
    EXPECT_GT(displayFailures_, 0);
    EXPECT_GT(chaos.dropped, 0);
    EXPECT_GT(chaos.duplicated, 0);
    EXPECT_GT(chaos.reordered, 0);
}

}  // namespace
