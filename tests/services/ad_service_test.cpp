// The ad service against the local mediation SDK: start-up and what it learns, load backoff and its reset,
// the rewarded countdown's precedence, showing, the emergency button, callbacks, revenue and conversion
// value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalConversionSdk.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "services/AdKeysManual.h"
#include "services/AdService.h"

using Oxnar::AdKeys;
using Oxnar::AdKeysManual;
using Oxnar::HyperCasual::AdService;
using Oxnar::HyperCasual::IAdAnalytics;

namespace {

// Stands in for the analytics receiver and keeps what the service sends in call order, so tests
// can check entries by index. Events and error messages go into separate lists, so an error never
// changes an event count.
class RecordingAnalytics : public IAdAnalytics {
public:
    struct Event {
        std::string name;
        std::vector<Param> parameters;
    };
    void AddEvent(const std::string& eventName, const std::vector<Param>& parameters) override {
        events.push_back({eventName, parameters});
    }
    void AddErrorEvent(const std::string& message) override { errors.push_back(message); }

    std::vector<Event> events;
    std::vector<std::string> errors;
};

// Holds one service wired to local SDKs, with a hand-stepped clock and routine scheduler, so no
// test waits in real time. Member order matters: svc gets the addresses of the SDKs, so they are
// declared before it and destroyed after it. The scheduler comes later still, so its remaining
// coroutines go before the service they refer to.
class AdServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Application::SetInternetReachable(true);
        sdk.settings().initDelaySeconds = 0.5f;
        sdk.settings().loadLatencySeconds = 0.5f;
        sdk.settings().adSeconds = 3.0f;
        svc.SetSdks(&sdk, &conversion, &social);
        // The lambda captures the fixture and reads the ids when it is called, not here. A test
        // can therefore clear an id before Start() and the service sees the empty one.
        svc.keysFactory = [this] {
            return std::unique_ptr<AdKeys>(
                std::make_unique<AdKeysManual>("key", interstitialId, rewardedId, bannerId, conversionKey));
        };
    }
    // Reachability is global state and the offline test switches it off. Restoring it here works
    // even when an ASSERT leaves the test early.
    void TearDown() override { Application::SetInternetReachable(true); }

    // One rendered frame as the game runs it: time, the SDK's callbacks, the routines, the service.
    void Frame(float dt = 0.1f) {
        // The order matters: an SDK callback delivered by Poll is already visible to the routines
        // of the same frame, and the service update then sees what both have done.
        Time::AdvanceFrame(dt);
        sdk.Poll(dt);
        routines.Step(dt);
        svc.ManualUpdate();
    }
    void Frames(float seconds, float dt = 0.1f) {
        // Rounds instead of truncating, because a quotient such as 4.8 / 0.1 may land just under
        // 48 in floating point and would lose a frame.
        const int n = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    // Ten frames of 0.1 s cover the 0.5 s SDK delay, so CoStart has ended when this returns. The
    // ASSERT leaves only this helper; the calling test carries on, though it is marked as failed.
    void Start() {
        sdk.InitializeSdk();
        startId = routines.Start(svc.CoStart(nullptr, &analytics));
        Frames(1.0f);
        ASSERT_FALSE(routines.IsRunning(startId));
    }
    // Starts and runs frames until the interstitial is ready.
    void StartWithInterstitialReady() {
        // The request goes out during Start(). Two more seconds cover the 0.5 s load latency and
        // the one-second poll that reports the result.
        Start();
        Frames(2.0f);
        ASSERT_TRUE(svc.InterstitialReady());
    }
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log.Lines()) {
            // rfind with position 0 matches at the beginning of the line only, so a message that
            // merely contains the prefix further on is not collected.
            if (l.message.rfind(prefix, 0) == 0)
                out.push_back(l.message);
        }
        return out;
    }

    std::string interstitialId = "0000000000000001";
    std::string rewardedId = "0000000000000002";
    std::string bannerId = "0000000000000003";
    std::string conversionKey = "CONVERSIONKEY";
    LogCapture log;
    LocalAdMediationSdk sdk;
    LocalConversionSdk conversion{""};
    LocalSocialSdk social{""};
    RecordingAnalytics analytics;
    AdService svc;
    RoutineScheduler routines;
    int startId = 0;
};

// Before the SDK has initialised, the service has no keys, sends no loads and ends a show request
// at once. The late part proves that waiting does not cancel the start: 2.0 + 3.5 = 5.5 s passes
// the 5 s delay, and then the keys exist.
TEST_F(AdServiceTest, InertUntilTheSdkIsInitialised) {
    sdk.settings().initDelaySeconds = 5.0f;
    sdk.InitializeSdk();
    routines.Start(svc.CoStart(nullptr, &analytics));
    Frames(2.0f);
    EXPECT_EQ(svc.Keys(), nullptr);
    EXPECT_EQ(sdk.LoadRequests(), 0);
    bool ended = false;
    // The service and the flag are passed as parameters, not captured. The closure is a temporary
    // that dies with this statement, while coroutine parameters live in the coroutine frame.
    routines.Start([](AdService& s, bool& done) -> Routine {
        co_await s.CoShowInterstitial();
        done = true;
    }(svc, ended));
    // No frame has run since Start, so the show must have ended within the scheduler's first step.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(svc.LastAdShown());
    Frames(3.5f);
    EXPECT_NE(svc.Keys(), nullptr);
    EXPECT_TRUE(log.Contains("EnableAdvertiserTracking"));
    ASSERT_EQ(social.recorder().Lines().size(), 1u);
    EXPECT_EQ(social.recorder().Lines()[0]["enabled"], false);
}

TEST_F(AdServiceTest, CountryCodeIsUpperCasedAndTestedForChina) {
    struct Case {
        const char* code;
        bool china;
        const char* logged;
    };
    // Covers two-letter, three-letter and full-name spellings. The empty code counts as outside
    // China and leaves two spaces in the logged line, because nothing stands between them.
    const Case cases[] = {{"cn", true, "CountryCode: CN isInChina=True"},
                          {"CHN", true, "CountryCode: CHN isInChina=True"},
                          {"China", true, "CountryCode: CHINA isInChina=True"},
                          {"US", false, "CountryCode: US isInChina=False"},
                          {"", false, "CountryCode:  isInChina=False"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case builds its own SDK and service, as start-up reads the country once per service
        // here. The SDK is declared first so that it outlives the service holding its address.
        LocalAdMediationSdk local;
        local.settings().initDelaySeconds = 0.0f;
        local.settings().countryCode = c.code;
        AdService s;
        s.SetSdks(&local, &conversion, &social);
        s.keysFactory = svc.keysFactory;
        LogCapture capture;
        local.InitializeSdk();
        // With a zero delay, one poll completes the initialisation, so a single step can carry
        // CoStart to its end without any frames.
        local.Poll(0.0f);
        Routine r = s.CoStart(nullptr, &analytics);
        r.Step(0.0f);
        EXPECT_TRUE(r.Done());
        EXPECT_EQ(s.IsInChina(), c.china);
        EXPECT_TRUE(capture.Contains(c.logged));
    }
}

TEST_F(AdServiceTest, ConsentDialogIsNeededOnlyWithoutConsentWhereConsentRulesApply) {
    using State = IAdMediationSdk::ConsentDialogState;
    struct Case {
        bool consent;
        State state;
        bool need;
        const char* logged;  // "" when nothing about the state is logged
    };
    // The dialog is needed in one combination: no consent yet and a state of Applies. An unknown
    // state does not ask for it. With consent given, the state is not even logged, which the empty
    // string in the last row stands for.
    const Case cases[] = {{false, State::Applies, true, "ConsentDialogState: Applies"},
                          {false, State::DoesNotApply, false, "ConsentDialogState: DoesNotApply"},
                          {false, State::Unknown, false, "ConsentDialogState: Unknown"},
                          {true, State::Applies, false, ""}};
    for (const Case& c : cases) {
        LocalAdMediationSdk local;
        local.settings().initDelaySeconds = 0.0f;
        local.settings().hasUserConsent = c.consent;
        local.settings().consentDialogState = c.state;
        AdService s;
        s.SetSdks(&local, &conversion, &social);
        s.keysFactory = svc.keysFactory;
        LogCapture capture;
        local.InitializeSdk();
        local.Poll(0.0f);
        Routine r = s.CoStart(nullptr, &analytics);
        r.Step(0.0f);
        EXPECT_EQ(s.NeedGdprDialog(), c.need);
        if (*c.logged)
            EXPECT_TRUE(capture.Contains(c.logged));
        else
            EXPECT_FALSE(capture.Contains("ConsentDialogState"));
    }
}

TEST_F(AdServiceTest, InterstitialLoadsOnTheFirstFrameAndIsReportedReadyWithinAPollInterval) {
    Start();
    EXPECT_TRUE(log.Contains("LoadInterstitial"));
    EXPECT_EQ(sdk.LoadRequests(), 1);
    EXPECT_FALSE(svc.RewardedReady());
    EXPECT_FALSE(svc.IsRewardedQueued());  // rewarded waits for LoadRewarded
    // The SDK has it 0.5 s after the request; the 1 s poll reports it at most about a second later.
    float waited = 0.0f;
    // Uses frames of 0.05 s to measure more finely than the usual 0.1 s. The 3 s bound ends the
    // loop if the advertisement never becomes ready, and the expectation after it then fails.
    while (!svc.InterstitialReady() && waited < 3.0f) {
        Frame(0.05f);
        waited += 0.05f;
    }
    EXPECT_TRUE(svc.InterstitialReady());
    // Latency plus one poll interval, with about two 0.05 s frames of slack for where the steps
    // fall.
    EXPECT_LE(waited, 0.5f + 1.0f + 0.11f);
}

// The delay doubles with each failure, 2, 4, 8, 16, 32, 64, and then stays at 64 however high the
// count climbs. A load that the poll finds ready sets the count back to 0.
TEST_F(AdServiceTest, FailedLoadsBackOffTo64SecondsAndASuccessfulPollResetsTheCount) {
    sdk.settings().loadFailureRate = 1.0f;
    Start();
    // Comes to 328 s. The delays before the eighth failure add up to 190 s and each attempt adds
    // 0.5 s of latency, so the rest is slack. Frames of 0.25 s keep the number of steps down.
    Frames(2.0f * 64.0f + 2 + 4 + 8 + 16 + 32 + 64 * 2 + 10, 0.25f);
    const std::vector<std::string> expected = {
        "Interstitial Load Failed: 1 t=2",  "Interstitial Load Failed: 2 t=4",
        "Interstitial Load Failed: 3 t=8",  "Interstitial Load Failed: 4 t=16",
        "Interstitial Load Failed: 5 t=32", "Interstitial Load Failed: 6 t=64",
        "Interstitial Load Failed: 7 t=64", "Interstitial Load Failed: 8 t=64"};
    std::vector<std::string> failures = LinesStartingWith("Interstitial Load Failed");
    // Checked before the resize, which would otherwise pad a short list with empty strings.
    // Failures beyond the eighth that fall into the slack are cut off.
    ASSERT_GE(failures.size(), expected.size());
    failures.resize(expected.size());
    EXPECT_EQ(failures, expected);

    // The next load succeeds; the poll finds it and the following failure starts over at 2 s.
    sdk.settings().loadFailureRate = 0.0f;
    // Outlasts a full 64 s delay plus 0.5 s latency and the 1 s poll, wherever in the delay the
    // rate was changed.
    Frames(70.0f, 0.25f);
    ASSERT_TRUE(svc.InterstitialReady());
    EXPECT_EQ(svc.interstitialLoadFailCount, 0);
    sdk.settings().loadFailureRate = 1.0f;
    // Needed for the last check: the very first failure of this test logged the same "1 t=2" text,
    // and front() would find that line instead of the new one.
    log.Clear();
    sdk.settings().adSeconds = 0.0f;
    routines.Start(svc.CoShowInterstitial());
    sdk.Close();
    Frames(2.0f, 0.25f);
    failures = LinesStartingWith("Interstitial Load Failed");
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), "Interstitial Load Failed: 1 t=2");
}

TEST_F(AdServiceTest, OfflineDeviceSendsNoLoadAndRetriesEveryTwoSeconds) {
    Application::SetInternetReachable(false);
    Start();
    Frames(7.0f);
    const std::vector<std::string> failures = LinesStartingWith("Interstitial Load Failed");
    // Start() runs 1 s and this test 7 s more. The first attempt comes after the 0.5 s SDK delay
    // and three more follow at 2 s steps, while a fifth would fall after the 8 s.
    ASSERT_EQ(failures.size(), 4u);  // one every 2 s from the first request on
    // The count stays at 1 because being offline does not lengthen the delay. A device that comes
    // back online is therefore not left waiting for up to 64 s.
    for (const std::string& f : failures)
        EXPECT_EQ(f, "Interstitial Load Failed: 1 t=2");
    EXPECT_EQ(sdk.LoadRequests(), 0);
    EXPECT_FALSE(log.Contains("LoadInterstitial"));
}

TEST_F(AdServiceTest, QueuedRewardedLoadHoldsTheInterstitialCountdownAndLoadRewardedCutsIt) {
    Start();
    // The timers hold the seconds left, so 64 - 30 = 34. Setting them directly puts both loads
    // into a waiting state without playing through a series of failures.
    svc.rewardedLoadTimer = 34.0f;  // 30 s into a 64 s retry delay
    svc.interstitialLoadTimer = 5.0f;
    Frames(10.0f);
    // Ten seconds took the rewarded timer from 34 to 24 and left this one untouched, so one
    // countdown runs at a time and the rewarded one goes first.
    EXPECT_FLOAT_EQ(svc.interstitialLoadTimer, 5.0f);
    EXPECT_NEAR(svc.rewardedLoadTimer, 24.0f, 1e-3f);

    log.Clear();
    svc.LoadRewarded();
    EXPECT_TRUE(log.Contains("LoadRewarded: False False T=24"));
    // The call shortens the wait but does not send the request itself; the next frame's update
    // does that.
    EXPECT_FLOAT_EQ(svc.rewardedLoadTimer, AdService::kLoadSoon);
    log.Clear();
    Frame();
    EXPECT_TRUE(svc.IsRewardedLoading());
    EXPECT_TRUE(log.Contains("LoadRewarded"));
    // Loading holds the interstitial too; once the rewarded one is ready the interstitial countdown runs.
    Frames(0.3f);
    EXPECT_FLOAT_EQ(svc.interstitialLoadTimer, 5.0f);
    Frames(1.5f);
    ASSERT_TRUE(svc.RewardedReady());
    // Compared with a starting value, not a fixed number, because the countdown has already run
    // for some frames since the rewarded advertisement became ready. The margin of 0.9 for 1.0 s
    // allows for one frame.
    const float before = svc.interstitialLoadTimer;
    Frames(1.0f);
    EXPECT_LT(svc.interstitialLoadTimer, before - 0.9f);
}

TEST_F(AdServiceTest, LoadRewardedLeavesALoadingOrReadyAdvertisementAlone) {
    Start();
    svc.LoadRewarded();
    Frame();
    ASSERT_TRUE(svc.IsRewardedLoading());
    svc.LoadRewarded();
    EXPECT_TRUE(svc.IsRewardedLoading());
    Frames(2.0f);
    ASSERT_TRUE(svc.RewardedReady());
    svc.LoadRewarded();
    EXPECT_TRUE(svc.RewardedReady());
    // The state checks alone would not notice a repeated request. The count does: one interstitial
    // from Start() and one rewarded, although LoadRewarded was called three times.
    EXPECT_EQ(sdk.LoadRequests(), 2);  // interstitial and rewarded, once each
}

TEST_F(AdServiceTest, InterstitialShownUntilClosedThenReloadQueued) {
    StartWithInterstitialReady();
    Routine show = svc.CoShowInterstitial();
    // Stepped by hand before the scheduler takes it over, which shows that the advertisement opens
    // in the coroutine's first step.
    show.Step(0.0f);
    EXPECT_TRUE(svc.Playing());
    ASSERT_NE(sdk.CurrentAd(), nullptr);
    EXPECT_FALSE(sdk.CurrentAd()->rewarded);
    routines.Start(std::move(show));
    Frames(2.0f);
    EXPECT_TRUE(svc.Playing());
    EXPECT_FALSE(svc.EmergencyNextButtonVisible());
    ASSERT_TRUE(sdk.Close());
    Frame();
    Frame();
    EXPECT_FALSE(svc.Playing());
    EXPECT_TRUE(svc.LastAdShown());
    EXPECT_FALSE(svc.EmergencyNextButtonVisible());
    // The start routine ended in Start(), so a count of zero means that the show routine has
    // finished too.
    EXPECT_EQ(routines.Count(), 0u);
    // Either state is right, since the reload may already have left the queue within these two
    // frames.
    EXPECT_TRUE(svc.IsInterstitialQueued() || svc.IsInterstitialLoading());
}

// Nothing closes the advertisement here, so the routine would wait on. The button appears between
// 4.8 and 5.1 s, and a click on it ends the show at once, still counting it as shown.
TEST_F(AdServiceTest, EmergencyButtonAppearsAfterFiveSecondsAndEndsAStuckAdvertisement) {
    StartWithInterstitialReady();
    int showId = routines.Start(svc.CoShowInterstitial());
    Frames(4.8f);
    EXPECT_FALSE(svc.EmergencyNextButtonVisible());
    Frames(0.3f);
    EXPECT_TRUE(svc.EmergencyNextButtonVisible());
    svc.OnClickEmergencyNextButton();
    EXPECT_FALSE(svc.Playing());
    EXPECT_TRUE(svc.LastAdShown());
    EXPECT_FALSE(svc.EmergencyNextButtonVisible());
    // The click changes the flags immediately, but the waiting coroutine needs one more step to
    // notice and end.
    Frame();
    EXPECT_FALSE(routines.IsRunning(showId));
    EXPECT_FALSE(svc.EmergencyNextButtonVisible());
}

TEST_F(AdServiceTest, RewardWatchedToTheEndIsGrantedAndNotReloaded) {
    Start();
    svc.LoadRewarded();
    Frames(2.0f);
    ASSERT_TRUE(svc.RewardedReady());
    routines.Start(svc.CoShowRewarded());
    ASSERT_NE(sdk.CurrentAd(), nullptr);
    EXPECT_TRUE(sdk.CurrentAd()->rewarded);
    // Longer than the 3.0 s advertisement, so the SDK marks it as watched before it is closed.
    Frames(3.2f);
    EXPECT_TRUE(sdk.CurrentAd()->watchedToEnd);
    sdk.Close();
    Frames(0.3f);
    EXPECT_FALSE(svc.Playing());
    EXPECT_TRUE(svc.LastAdShown());
    EXPECT_TRUE(svc.LastRewardedReceived());
    // A timer at or below -kThreshold means idle: neither queued nor loading.
    EXPECT_LE(svc.rewardedLoadTimer, -AdService::kThreshold);  // idle until the game asks again
}

TEST_F(AdServiceTest, RewardClosedEarlyIsNotGrantedAndReloads) {
    Start();
    svc.LoadRewarded();
    Frames(2.0f);
    routines.Start(svc.CoShowRewarded());
    // One second of a three-second advertisement. Being shown and being rewarded are separate
    // results, so the first flag is set and the second is not.
    Frames(1.0f);
    sdk.Close();
    Frames(0.3f);
    EXPECT_FALSE(svc.Playing());
    EXPECT_TRUE(svc.LastAdShown());
    EXPECT_FALSE(svc.LastRewardedReceived());
    // Unlike after a granted reward, the next load is queued without another LoadRewarded call.
    EXPECT_TRUE(svc.IsRewardedQueued());
}

TEST_F(AdServiceTest, DisplayFailureSendsAnErrorAndLeavesLastAdShownFalse) {
    // Affects showing and not loading, so both advertisements still become ready and then fail
    // when they open.
    sdk.settings().displayFailureRate = 1.0f;
    StartWithInterstitialReady();
    svc.LoadRewarded();
    Frames(2.0f);
    ASSERT_TRUE(svc.RewardedReady());

    int id = routines.Start(svc.CoShowInterstitial());
    Frames(0.2f);
    EXPECT_FALSE(routines.IsRunning(id));
    EXPECT_FALSE(svc.Playing());
    EXPECT_FALSE(svc.LastAdShown());
    EXPECT_TRUE(svc.IsInterstitialQueued() || svc.IsInterstitialLoading());

    id = routines.Start(svc.CoShowRewarded());
    Frames(0.2f);
    EXPECT_FALSE(routines.IsRunning(id));
    EXPECT_FALSE(svc.LastAdShown());
    EXPECT_FALSE(svc.LastRewardedReceived());
    EXPECT_TRUE(svc.IsRewardedQueued() || svc.IsRewardedLoading());
    // The order follows the two shows above, and each failure is reported exactly once.
    EXPECT_EQ(analytics.errors, (std::vector<std::string>{"AddService.InterstitialDisplayFailed",
                                                          "AddService.RewardedDisplayFailed"}));
}

TEST_F(AdServiceTest, ShowWhileNotReadyEndsAtOnceAndShowWhilePlayingKeepsTheFlags) {
    Start();
    Routine notReady = svc.CoShowRewarded();
    notReady.Step(0.0f);
    EXPECT_TRUE(notReady.Done());
    EXPECT_FALSE(svc.LastAdShown());
    EXPECT_FALSE(svc.LastRewardedReceived());

    Frames(2.0f);
    routines.Start(svc.CoShowInterstitial());
    ASSERT_TRUE(svc.Playing());
    // A second request during a running show must end at once without touching the state of the
    // first, or the game would believe the visible advertisement had gone.
    Routine second = svc.CoShowRewarded();
    second.Step(0.0f);
    EXPECT_TRUE(second.Done());
    EXPECT_TRUE(svc.Playing());
}

TEST_F(AdServiceTest, MissingKeysLeaveEverythingOff) {
    // Must come before Start(), which is when the keys factory reads the ids.
    interstitialId.clear();
    rewardedId.clear();
    Start();
    svc.LoadRewarded();
    Frames(3.0f);
    EXPECT_EQ(sdk.LoadRequests(), 0);
    EXPECT_FALSE(svc.RewardedReady());
    Routine show = svc.CoShowInterstitial();
    show.Step(0.0f);
    EXPECT_TRUE(show.Done());
    EXPECT_FALSE(svc.LastAdShown());
}

TEST_F(AdServiceTest, MissingRewardedUnitDoesNotHoldTheInterstitial) {
    rewardedId.clear();
    Start();
    svc.interstitialLoadTimer = 1.0f;
    // Must not queue anything without a rewarded id. A queued rewarded load holds the interstitial
    // countdown, and one that could never be sent would hold it for good.
    svc.LoadRewarded();
    // Enough for the 1 s countdown, 0.5 s latency and up to 1 s until the poll.
    Frames(3.0f);
    EXPECT_FALSE(svc.IsRewardedQueued());
    EXPECT_TRUE(svc.InterstitialReady());
}

TEST_F(AdServiceTest, RevenueBecomesAnEventOnlyWhenPositive) {
    sdk.settings().adSeconds = 0.0f;
    sdk.settings().revenuePerImpression = 0.0125;
    StartWithInterstitialReady();
    routines.Start(svc.CoShowInterstitial());
    sdk.Close();
    Frames(0.3f);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "ox_revenue");
    // The parameters are checked by position, so placement first and revenue second is part of
    // what is tested.
    ASSERT_EQ(analytics.events[0].parameters.size(), 2u);
    EXPECT_EQ(analytics.events[0].parameters[0].name, "placement");
    EXPECT_EQ(std::get<std::string>(analytics.events[0].parameters[0].value), "interstitial");
    EXPECT_EQ(analytics.events[0].parameters[1].name, "revenue");
    EXPECT_DOUBLE_EQ(std::get<double>(analytics.events[0].parameters[1].value), 0.0125);

    sdk.settings().revenuePerImpression = 0.0;
    // Time for the reload that follows the first show, as the second one needs a new
    // advertisement.
    Frames(3.0f);
    ASSERT_TRUE(svc.InterstitialReady());
    routines.Start(svc.CoShowInterstitial());
    sdk.Close();
    Frames(0.3f);
    EXPECT_EQ(analytics.events.size(), 1u);

    sdk.settings().revenuePerImpression = 0.5;
    // The banner is driven on the SDK directly. Its revenue still reaches analytics, through the
    // callback that the next poll delivers to the service.
    sdk.CreateBanner(bannerId, IAdMediationSdk::BannerPosition::BottomCenter);
    sdk.ShowBanner(bannerId);
    Frame();
    ASSERT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(std::get<std::string>(analytics.events[1].parameters[0].value), "banner");
}

TEST_F(AdServiceTest, HideBannerIsCarriedOutOnTheNextUpdate) {
    Start();
    sdk.CreateBanner(bannerId, IAdMediationSdk::BannerPosition::BottomCenter);
    sdk.ShowBanner(bannerId);
    // Only records the request. The banner stays visible until ManualUpdate runs in the next
    // frame, which hides it and clears the flag.
    svc.HideBanner();
    EXPECT_TRUE(sdk.FindBanner(bannerId)->visible);
    Frame();
    EXPECT_FALSE(sdk.FindBanner(bannerId)->visible);
    EXPECT_FALSE(svc.bannerDisableRequested);
}

TEST(AdServiceConversion, ValueIsRoundedAndCapped) {
    struct Case {
        int interstitials, rewarded, value;
    };
    // A rewarded advertisement weighs more than an interstitial, and the sum is rounded once at
    // the end: one rewarded gives 1 but two give 3, where rounding each would give 2. A sum of 63
    // passes unchanged and 64 is cut to 63.
    const Case cases[] = {{0, 0, 0},   {1, 1, 2},   {0, 5, 7}, {10, 50, 63}, {3, 2, 6},
                          {63, 0, 63}, {64, 0, 63}, {0, 1, 1}, {0, 2, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(AdService::CalcConversionValue(c.interstitials, c.rewarded), c.value)
            << c.interstitials << ", " << c.rewarded;
}

TEST(AdServiceConversion, UniversalTimeTextIsReadBackOrRefused) {
    Clock::TimePoint t;
    ASSERT_TRUE(AdService::ParseUniversalTime("2026-12-22 19:19:51", t));
    // 20809 days of 86400 s plus 69591 s for 19:19:51. Reading the text as local time would be off
    // by the zone's offset.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count(), 1797967191);
    EXPECT_TRUE(AdService::ParseUniversalTime("2026-12-22T19:19:51Z", t));
    // April 31 needs a check against the length of the month, not just a limit of 31. Trailing
    // text and a missing time are refused as well.
    for (const char* bad : {"", "yesterday", "2026-13-01 00:00:00", "2026-04-31 00:00:00", "2026-12-22",
                            "2026-12-22 19:19:51 extra"})
        EXPECT_FALSE(AdService::ParseUniversalTime(bad, t)) << bad;
}

TEST_F(AdServiceTest, ConversionValueIsSentOnlyDuringTheFirstDay) {
    Start();
    Clock::TimePoint firstOpen;
    ASSERT_TRUE(AdService::ParseUniversalTime("2026-12-22 10:00:00", firstOpen));
    // The clock is replaced, so the test chooses the age of the installation: 23 hours is inside
    // the first day and 25 hours outside.
    svc.utcNow = [&] { return firstOpen + std::chrono::hours(23); };
    svc.TryUpdateConversionValue(3, 2, "2026-12-22 10:00:00");
    ASSERT_EQ(conversion.recorder().Lines().size(), 1u);
    // Three interstitials and two rewarded give 6, as in the table of the rounding test.
    EXPECT_EQ(conversion.recorder().Lines()[0]["value"], 6);
    EXPECT_TRUE(log.Contains("Update ConversionValue: 6"));

    svc.utcNow = [&] { return firstOpen + std::chrono::hours(25); };
    svc.TryUpdateConversionValue(3, 2, "2026-12-22 10:00:00");
    // The clock is back inside the first day, so the unreadable date alone has to stop the
    // sending.
    svc.utcNow = [&] { return firstOpen; };
    svc.TryUpdateConversionValue(3, 2, "not a date");
    EXPECT_EQ(conversion.recorder().Lines().size(), 1u);
}

TEST_F(AdServiceTest, ConversionValueNeedsItsKey) {
    // Cleared before Start() so that the keys are built without it; the advertisement ids stay
    // filled in.
    conversionKey.clear();
    Start();
    svc.TryUpdateConversionValue(1, 1, "2026-12-22 10:00:00");
    EXPECT_TRUE(conversion.recorder().Lines().empty());
    EXPECT_FALSE(log.Contains("Update ConversionValue"));
}

}  // namespace
