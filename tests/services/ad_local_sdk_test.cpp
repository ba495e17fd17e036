// The local SDK stand-ins: the mediation SDK's start-up, loads, the advertisement screen as data and its
// callbacks on Poll; the attribution recorders writing JSON lines to the data folder without the keys.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Time.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalConversionSdk.h"
#include "support/TempDir.h"

namespace {

// Time passes only through Poll, so no test waits on a real clock. SetUp shortens the delays and
// turns the callbacks it subscribes to into short texts such as "hidden:a" in calls, so one vector
// comparison checks which came, for which id and in what order. A callback without a subscription
// here, such as a load that succeeds, leaves no entry.
class LocalAdMediationSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk.settings().initDelaySeconds = 0.5f;
        sdk.settings().loadLatencySeconds = 1.0f;
        sdk.settings().adSeconds = 2.0f;
        sdk.settings().countryCode = "JP";
        auto& ev = sdk.events();
        ev.initialized.Subscribe(
            [this](const IAdMediationSdk::Configuration& c) { calls.push_back("init:" + c.countryCode); });
        ev.interstitialLoadFailed.Subscribe([this](const std::string& id, const IAdMediationSdk::ErrorInfo&) {
            calls.push_back("loadFailed:" + id);
        });
        ev.interstitialHidden.Subscribe([this](const std::string& id, const IAdMediationSdk::AdInfo&) {
            calls.push_back("hidden:" + id);
        });
        ev.interstitialRevenuePaid.Subscribe([this](const std::string& id, const IAdMediationSdk::AdInfo&) {
            calls.push_back("revenue:" + id);
        });
        ev.rewardedReceivedReward.Subscribe(
            [this](const std::string& id, const IAdMediationSdk::Reward&, const IAdMediationSdk::AdInfo&) {
                calls.push_back("reward:" + id);
            });
        ev.rewardedHidden.Subscribe([this](const std::string& id, const IAdMediationSdk::AdInfo&) {
            calls.push_back("rhidden:" + id);
        });
    }
    // Polls in quarter-second steps, rounding the count to the nearest whole step: Run(0.75f)
    // makes 3 polls. A quarter and its multiples are exact in a float, so the sums meet the delays
    // of 0.5, 1 and 2 seconds without drift.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.25f + 0.5f); ++i)
            sdk.Poll(0.25f);
    }
    // Two polls cover the 0.5 second delay. The "init:JP" entry is then dropped, so a test sees
    // only the callbacks it causes itself.
    void Initialise() {
        sdk.InitializeSdk();
        Run(0.5f);
        ASSERT_TRUE(sdk.IsInitialized());
        calls.clear();
    }

    LocalAdMediationSdk sdk;
    std::vector<std::string> calls;
};

TEST_F(LocalAdMediationSdkTest, InitialisesAfterItsDelayAndThenReportsCountryAndConsent) {
    // Before the start-up has finished the configuration is empty, although the settings already
    // hold "JP".
    EXPECT_EQ(sdk.GetConfiguration().countryCode, "");
    sdk.InitializeSdk();
    sdk.Poll(0.25f);
    EXPECT_FALSE(sdk.IsInitialized());
    EXPECT_TRUE(calls.empty());
    sdk.Poll(0.25f);
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_EQ(calls, std::vector<std::string>{"init:JP"});
    EXPECT_EQ(sdk.GetConfiguration().consentDialogState, IAdMediationSdk::ConsentDialogState::DoesNotApply);
    EXPECT_FALSE(sdk.HasUserConsent());
    sdk.SetHasUserConsent(true);
    EXPECT_TRUE(sdk.HasUserConsent());
}

TEST_F(LocalAdMediationSdkTest, LoadsTakeTheirLatencyAndFailAtTheirRate) {
    Initialise();
    sdk.LoadInterstitial("a");
    // Three polls make 0.75 of the 1.0 second latency; the fourth, below, completes the load.
    Run(0.75f);
    EXPECT_FALSE(sdk.IsInterstitialReady("a"));
    Run(0.25f);
    EXPECT_TRUE(sdk.IsInterstitialReady("a"));
    EXPECT_FALSE(sdk.IsRewardedAdReady("a"));  // kinds are kept apart

    // The settings stay live after start-up, so the rate is changed before the load it is meant
    // for.
    sdk.settings().loadFailureRate = 1.0f;
    sdk.LoadInterstitial("b");
    Run(1.0f);
    EXPECT_FALSE(sdk.IsInterstitialReady("b"));
    EXPECT_EQ(calls, std::vector<std::string>{"loadFailed:b"});

    // About half of many loads fail at rate 0.5.
    sdk.settings().loadFailureRate = 0.5f;
    calls.clear();
    for (int i = 0; i < 200; ++i)
        sdk.LoadInterstitial("m" + std::to_string(i));
    Run(1.0f);
    // Only failures are recorded, so the size of calls is the number of failed loads. With
    // independent draws about 100 of 200 are expected with a spread of about 7, which puts both
    // bounds more than five spreads away.
    EXPECT_GT(calls.size(), 60u);
    EXPECT_LT(calls.size(), 140u);
}

TEST_F(LocalAdMediationSdkTest, AShownAdvertisementCountsDownThenOffersItsCloseButton) {
    Initialise();
    sdk.LoadInterstitial("a");
    Run(1.0f);
    sdk.ShowInterstitial("a");
    ASSERT_NE(sdk.CurrentAd(), nullptr);
    EXPECT_FALSE(sdk.IsInterstitialReady("a"));  // used up
    EXPECT_FLOAT_EQ(sdk.CurrentAd()->secondsLeft, 2.0f);
    EXPECT_FALSE(sdk.CurrentAd()->closeAvailable);
    EXPECT_TRUE(calls.empty());  // callbacks wait for Poll
    // Four polls take 1.0 off the 2.0 seconds; the next four bring the count to zero and make the
    // close button available.
    Run(1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"revenue:a"});
    EXPECT_FLOAT_EQ(sdk.CurrentAd()->secondsLeft, 1.0f);
    Run(1.0f);
    EXPECT_TRUE(sdk.CurrentAd()->closeAvailable);
    EXPECT_TRUE(sdk.Close());
    EXPECT_EQ(sdk.CurrentAd(), nullptr);
    EXPECT_FALSE(sdk.Close());
    // Close removes the advertisement at once, but the hidden callback waits for a Poll. A step of
    // zero delivers it without moving time on.
    sdk.Poll(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"revenue:a", "hidden:a"}));
}

TEST_F(LocalAdMediationSdkTest, RewardOnlyWhenWatchedToTheEnd) {
    Initialise();
    sdk.LoadRewardedAd("r");
    Run(1.0f);
    sdk.ShowRewardedAd("r");
    // Two polls show 0.5 of the 2.0 seconds, so Close ends the advertisement early and only the
    // hidden callback follows.
    Run(0.5f);
    sdk.Close();
    sdk.Poll(0.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"rhidden:r"});

    calls.clear();
    // Showing an advertisement uses it up, so the second half has to load the same id again.
    sdk.LoadRewardedAd("r");
    Run(1.0f);
    sdk.ShowRewardedAd("r");
    Run(2.0f);
    EXPECT_TRUE(sdk.CurrentAd()->watchedToEnd);
    sdk.Close();
    sdk.Poll(0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"reward:r", "rhidden:r"}));
}

TEST(LocalAttributionSdks, RecordWhatTheyAreGivenAsJsonLinesWithoutTheKeys) {
    TempDir dir;
    Application::SetPersistentDataPath(dir.str());
    {
        // The block ends the life of both recorders before their files are read back. The data
        // path is set before they are made and put back after they are gone, because it is shared
        // by the whole process.
        LocalAttributionSdk attribution;
        attribution.Start("secrettoken1", IAttributionSdk::Environment::Production);
        IAttributionSdk::AdRevenue r("applovin_max_sdk");
        r.SetRevenue(0.5, "USD");
        attribution.TrackAdRevenue(r);
        LocalConversionSdk conversion;
        conversion.UpdateConversionValue("SECRETAPIKEY", 7);
    }
    Application::SetPersistentDataPath("");

    // Reads from the temporary folder itself, so it still works after the data path has been put
    // back. A file that cannot be opened gives an empty text, which the checks for expected
    // content then reject.
    auto read = [&](const char* name) {
        std::ifstream in(dir.path() / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const std::string attributionText = read(LocalAttributionSdk::kDefaultFileName);
    const std::string conversionText = read(LocalConversionSdk::kDefaultFileName);
    EXPECT_NE(attributionText.find("\"call\":\"trackAdRevenue\""), std::string::npos);
    EXPECT_NE(attributionText.find("\"revenue\":0.5"), std::string::npos);
    // One line each for Start and TrackAdRevenue.
    EXPECT_EQ(std::count(attributionText.begin(), attributionText.end(), '\n'), 2);
    EXPECT_NE(conversionText.find("\"value\":7"), std::string::npos);
    EXPECT_EQ(attributionText.find("secrettoken1"), std::string::npos);
    EXPECT_EQ(conversionText.find("SECRETAPIKEY"), std::string::npos);
}

}  // namespace
