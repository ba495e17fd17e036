// Key providers and the advertising bootstrap: which provider is found, keys read from configuration and
// never logged, SDK start-up, banner, revenue forwarding and the tap code's diagnostics screen.
#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalConversionSdk.h"
#include "services/AdComponents.h"
#include "services/AdKeysInkfoil.h"
#include "services/AdKeysManual.h"
#include "services/AdService.h"
#include "services/HiddenCommand.h"
#include "services/ScalabilityAdWrapper.h"
#include "support/TempDir.h"

using Oxnar::AdKeys;
using Oxnar::AdKeysInkfoil;
using Oxnar::AdKeysManual;
using Oxnar::HiddenCommand;
using Oxnar::ScalabilityAdWrapper;

namespace {

// Points the resource root at a temporary folder for the life of the object.
class ScopedResourceRoot {
public:
    // Members are initialised in declaration order, dir and then previous_, so the folder exists
    // and the old root is saved before the root is switched.
    ScopedResourceRoot() : previous_(Resources::Root()) { Resources::SetRoot(dir.str()); }
    // The destructor body runs before the members are destroyed, so the old root is back in place
    // before the temporary folder object goes.
    ~ScopedResourceRoot() { Resources::SetRoot(previous_); }
    TempDir dir;

private:
    std::string previous_;
};

TEST(AdKeys, InstantiateFindsTheGamesProviderWithKeysOfTheirForms) {
    LogCapture log;
    std::unique_ptr<AdKeys> keys = AdKeys::Instantiate();
    // The factory returns the base type, so the cast is what proves which provider was picked. It
    // is an ASSERT because the checks below dereference the pointer.
    ASSERT_NE(dynamic_cast<AdKeysInkfoil*>(keys.get()), nullptr);
    EXPECT_EQ(keys->MediationSdkKey().size(), 86u);
    EXPECT_EQ(keys->InterstitialAdUnitId().size(), 16u);
    EXPECT_EQ(keys->ConversionApiKey().size(), 32u);
    EXPECT_EQ(keys->AttributionAppToken().size(), 12u);
    AdKeysInkfoil::Values shipped{keys->MediationSdkKey(),  keys->InterstitialAdUnitId(),
                                  keys->RewardedAdUnitId(), keys->BannerAdUnitId(),
                                  keys->ConversionApiKey(), keys->AttributionAppToken()};
    EXPECT_TRUE(AdKeysInkfoil::CheckForms(shipped));
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0u);
    // The capture has been active since before Instantiate, so this searches whatever was logged
    // while the provider was being found and its keys read.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.message.find(keys->MediationSdkKey()), std::string::npos);
}

TEST(AdKeys, NoConcreteProviderLogsAndFallsBackToTheEmptyBase) {
    // This is a reference to the list that Instantiate uses, not a copy, so the erase below
    // changes it for the whole process.
    auto& classes = AdKeys::ProviderClasses();
    const auto saved = classes;
    classes.erase(classes.begin());  // only the hand-built provider remains, which is never picked
    LogCapture log;
    std::unique_ptr<AdKeys> keys = AdKeys::Instantiate();
    // The list is restored straight after the call and before any check, so later tests see it
    // complete whatever the outcome here.
    classes = saved;
    // On a reference to a polymorphic type, typeid gives the run-time type. The next check
    // therefore demands AdKeys itself, where a dynamic_cast would also accept a derived class.
    const AdKeys& made = *keys;
    EXPECT_EQ(typeid(made), typeid(AdKeys));
    EXPECT_TRUE(keys->MediationSdkKey().empty());
    EXPECT_TRUE(keys->BannerAdUnitId().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "AdKeys の派生クラスが見当たりません。"));
}

TEST(AdKeys, DerivativeOfAProviderIsNotTheProviderItself) {
    LogCapture log;
    std::unique_ptr<AdKeysInkfoil> keys = AdKeys::InstantiateDerivative<AdKeysInkfoil>();
    ASSERT_NE(keys, nullptr);  // no class derives from it: the provider itself, with an error
    EXPECT_TRUE(log.Contains(LogLevel::Error, "AdKeysInkfoil の派生クラスが見当たりません。"));
}

TEST(AdKeysInkfoil, MissingOrBrokenConfigurationLeavesEveryKeyEmptyAndLogsNoValue) {
    // The folder starts without a configuration file, which is the first case. Each block then
    // builds a new provider with its own log capture, so a message from an earlier case cannot
    // satisfy a later check.
    ScopedResourceRoot root;
    {
        LogCapture log;
        AdKeysInkfoil keys;
        EXPECT_TRUE(keys.MediationSdkKey().empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Config/AdKeys"));
    }
    // The first value is a number where a string is expected, while the second is well formed. One
    // wrong type empties the whole set, so the good banner unit is dropped too, and the log names
    // the faulty field without giving any value.
    root.dir.Write("Config/AdKeys.json", R"({"mediationSdkKey": 12, "bannerAdUnitId": "0000000000000003"})");
    {
        LogCapture log;
        AdKeysInkfoil keys;
        EXPECT_TRUE(keys.BannerAdUnitId().empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "mediationSdkKey"));
        EXPECT_FALSE(log.Contains("0000000000000003"));
    }
    // A closing quote left out: the parser's error must not quote the key it was reading.
    root.dir.Write("Config/AdKeys.json", "{\n    \"mediationSdkKey\": \"SECRETKEY-abcdefghij,\n"
                                         "    \"bannerAdUnitId\": \"0000000000000003\"\n}\n");
    {
        LogCapture log;
        AdKeysInkfoil keys;
        EXPECT_TRUE(keys.MediationSdkKey().empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "line 3"));
        // Both halves of the key are searched for separately, so a message quoting only part of it
        // fails as well.
        EXPECT_FALSE(log.Contains("SECRETKEY"));
        EXPECT_FALSE(log.Contains("abcdefghij"));
    }
    // A string of the wrong form is treated more mildly than a wrong type: the value is kept, and
    // a warning rather than an error names its field.
    root.dir.Write("Config/AdKeys.json",
                   R"({"interstitialAdUnitId": "SECRET-NOT-HEX", "bannerAdUnitId": ""})");
    {
        LogCapture log;
        AdKeysInkfoil keys;
        EXPECT_EQ(keys.InterstitialAdUnitId(), "SECRET-NOT-HEX");  // kept: the SDK is the judge
        EXPECT_TRUE(keys.BannerAdUnitId().empty());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "interstitialAdUnitId"));
        EXPECT_FALSE(log.Contains("SECRET"));
    }
}

// Wires a wrapper to local SDKs, a tap code and a key set that tests can edit. SetUp stops short
// of Awake, so a test can still change keys or flags before start-up.
class ScalabilityAdWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time is shared by the whole process, so each test resets it before advancing its own
        // frames.
        Time::Reset();
        sdk.settings().initDelaySeconds = 0.3f;
        wrapper.SetSdks(&sdk, &attribution, &conversion);
        wrapper.hiddenCommand = &hidden;
        // The digits match the two taps of TapCode: 1 for the bottom-left ninth and 9 for the
        // top-right one.
        hidden.SetPassword("19");
        // The lambda holds the fixture and copies keys when it is called, not here, so a test that
        // clears a key before Awake gets a provider without it.
        wrapper.keysFactory = [this] { return std::unique_ptr<AdKeys>(std::make_unique<Keys>(keys)); };
    }
    // The clock moves first, so Update sees the new time. At the default step the 0.3 second
    // start-up delay takes at least three frames.
    void Frame(float dt = 0.1f) {
        Time::AdvanceFrame(dt);
        wrapper.Update();
    }
    // Taps the bottom-left and then the top-right ninth of a 300 x 300 screen.
    void TapCode() {
        // Each ninth is 100 pixels wide and high, so 10 falls in the first column and row and 290
        // in the third. A tap is a press followed by a release at the same point.
        for (Vec2 p : {Vec2{10.0f, 10.0f}, Vec2{290.0f, 290.0f}}) {
            hidden.OnPointer(true, p, 300, 300);
            hidden.OnPointer(false, p, 300, 300);
        }
    }

    // All six keys; a test clears the ones it wants missing.
    struct Keys : AdKeys {
        std::string mediation = "m", interstitial = "i", rewarded = "r", banner = "b", conversion = "c",
                    token = "t";
        std::string MediationSdkKey() const override { return mediation; }
        std::string InterstitialAdUnitId() const override { return interstitial; }
        std::string RewardedAdUnitId() const override { return rewarded; }
        std::string BannerAdUnitId() const override { return banner; }
        std::string ConversionApiKey() const override { return conversion; }
        std::string AttributionAppToken() const override { return token; }
    };

    Keys keys;
    LocalAdMediationSdk sdk;
    LocalAttributionSdk attribution{""};
    LocalConversionSdk conversion{""};
    HiddenCommand hidden;
    // Declared last and so destroyed first, while the SDKs and the tap code it points to still
    // exist.
    ScalabilityAdWrapper wrapper;
};

TEST_F(ScalabilityAdWrapperTest, StartsEverySdkAndCreatesTheBannerOnceWhenTheMediationSdkIsUp) {
    wrapper.Awake();
    EXPECT_EQ(sdk.SdkKey(), "m");
    // Awake only begins the mediation start-up. Completion is noticed later, in Update.
    EXPECT_FALSE(wrapper.mediationInitComplete);
    ASSERT_TRUE(attribution.Started());
    EXPECT_EQ(attribution.recorder().Lines()[0]["environment"], "production");
    // The order matters here: registration is recorded before the connection.
    ASSERT_EQ(conversion.recorder().Lines().size(), 2u);
    EXPECT_EQ(conversion.recorder().Lines()[0]["call"], "registerAppForAdNetworkAttribution");
    EXPECT_EQ(conversion.recorder().Lines()[1]["call"], "connect");

    int frames = 0;
    // The cap of 20 frames ends the loop if the SDK never comes up, so the test fails instead of
    // hanging.
    while (!sdk.IsInitialized() && frames < 20) {
        EXPECT_EQ(sdk.FindBanner("b"), nullptr);
        EXPECT_FALSE(wrapper.mediationInitComplete);
        Frame();
        ++frames;
    }
    // A lower bound, because summing 0.1 in floating point may need a fourth frame to reach 0.3.
    EXPECT_GE(frames, 3);
    // The frame in which the SDK reports initialised puts the banner up.
    EXPECT_TRUE(wrapper.mediationInitComplete);
    const auto* banner = sdk.FindBanner("b");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->visible);
    EXPECT_EQ(banner->position, IAdMediationSdk::BannerPosition::BottomCenter);
    EXPECT_FLOAT_EQ(banner->background.a, 0.8f);
    EXPECT_FLOAT_EQ(banner->background.r, 1.0f);
    // Hiding the banner by hand exposes a repeat: if Update created or showed it again, it would
    // be visible after the next frame.
    sdk.HideBanner("b");
    Frame();
    EXPECT_FALSE(sdk.FindBanner("b")->visible);  // not created or shown again
}

TEST_F(ScalabilityAdWrapperTest, NoBannerWhenDisabledOrWithoutItsUnit) {
    wrapper.bannerEnabled = false;
    wrapper.Awake();
    // Five frames make 0.5 seconds, past the 0.3 second delay, so the banner is not missing merely
    // because the SDK is still starting.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(sdk.FindBanner("b"), nullptr);

    keys.banner.clear();
    ScalabilityAdWrapper other;
    other.SetSdks(&sdk, &attribution, &conversion);
    // The copied factory still refers to the fixture's keys, so the second wrapper sees the banner
    // unit cleared above.
    other.keysFactory = wrapper.keysFactory;
    other.Awake();
    // With no unit there is nothing to wait for, so the banner step counts as complete straight
    // after Awake, without a frame.
    EXPECT_TRUE(other.bannerInitComplete);
}

TEST_F(ScalabilityAdWrapperTest, EveryRevenueReportReachesTheAttributionSdkEvenAtZero) {
    wrapper.Awake();
    const IAdMediationSdk::AdInfo info{"unit-1", "NetworkA", "placement-1", 0.0};
    // The events are raised with no frame run since Awake, so forwarding does not wait for the
    // mediation SDK to finish starting.
    sdk.events().interstitialRevenuePaid.Invoke(std::string("i"), info);
    sdk.events().rewardedRevenuePaid.Invoke(std::string("r"), IAdMediationSdk::AdInfo{"u2", "N", "p", 0.25});
    sdk.events().bannerRevenuePaid.Invoke(std::string("b"), info);
    const auto& lines = attribution.recorder().Lines();
    ASSERT_EQ(lines.size(), 4u);  // start, then three revenue records
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["call"], "trackAdRevenue");
        EXPECT_EQ(lines[i]["source"], "applovin_max_sdk");
        EXPECT_EQ(lines[i]["currency"], "USD");
    }
    EXPECT_EQ(lines[1]["network"], "NetworkA");
    EXPECT_EQ(lines[1]["adUnit"], "unit-1");
    EXPECT_EQ(lines[1]["placement"], "placement-1");
    // Only the middle report carries a non-zero amount, so finding 0.25 at index 2 also shows that
    // the records keep the order of the events.
    EXPECT_DOUBLE_EQ(lines[2]["revenue"].get<double>(), 0.25);
}

TEST_F(ScalabilityAdWrapperTest, TapCodeOpensTheDiagnosticsScreenOnlyOnceTheSdkIsUp) {
    wrapper.Awake();
    // No frame has passed yet, so the SDK is still starting and the correct code must open
    // nothing.
    TapCode();
    EXPECT_FALSE(sdk.MediationDebuggerOpen());
    // Four frames make 0.4 seconds, enough to pass the 0.3 second delay before the code is entered
    // again.
    for (int i = 0; i < 4; ++i)
        Frame();
    TapCode();
    EXPECT_TRUE(sdk.MediationDebuggerOpen());
}

TEST_F(ScalabilityAdWrapperTest, MissingKeysAreLoggedAndTheirSdksSkipped) {
    keys.mediation.clear();
    keys.conversion.clear();
    keys.token.clear();
    LogCapture log;
    wrapper.Awake();
    // The flag is set although the SDK was never started: it means that no start-up is pending,
    // not that ads can be shown.
    EXPECT_TRUE(wrapper.mediationInitComplete);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "mediation SDK key is missing"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "conversion API key is missing"));
    EXPECT_TRUE(conversion.recorder().Lines().empty());
    EXPECT_TRUE(attribution.Started());  // started whatever the token
    EXPECT_EQ(attribution.recorder().Lines()[0]["appTokenGiven"], false);
    // Ten frames make a full second, so a start-up begun by mistake would have finished by now.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(sdk.IsInitialized());
    EXPECT_EQ(sdk.FindBanner("b"), nullptr);
}

}  // namespace


namespace {

TEST(AdComponents, TemplatesCanCreateTheAdvertisingComponents) {
    // Registration has to come first, since Create looks the classes up by name.
    RegisterAdComponents();
    for (const char* name : {"AdService", "ScalabilityAdWrapper", "HiddenCommand"}) {
        std::unique_ptr<Component> c = ComponentRegistry::Create(name);
        EXPECT_NE(c, nullptr) << name;
    }
    // Create returns a Component, so the cast confirms the type behind the name. The temporary
    // owner lives only to the end of this expression, so the pointer is compared with null and not
    // kept.
    EXPECT_NE(dynamic_cast<Oxnar::HyperCasual::AdService*>(ComponentRegistry::Create("AdService").get()),
              nullptr);
}

}  // namespace
