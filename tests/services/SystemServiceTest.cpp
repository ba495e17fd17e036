// The system service: start-up with the service record, A/B test groups and their lookups, level events,
// play time, suspension and error forwarding to analytics.
#include <gtest/gtest.h>

#include <thread>

#include "FakeAnalyticsSdk.h"
#include "platform/App.h"
#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/LocalStoreReview.h"
#include "platform/ui/UiComponents.h"
#include "services/AdKeysManual.h"
#include "services/AdService.h"
#include "services/DebugMenuBase.h"
#include "services/FpsView.h"
#include "services/GdprDialog.h"
#include "services/HiddenCommand.h"
#include "services/SystemService.h"
#include "services/Vibrator.h"
#include "support/TempDir.h"

using Oxnar::HyperCasual::AdService;
using Oxnar::HyperCasual::SystemService;
using AbTestEntry = SystemService::AbTestEntry;
using Status = IAnalyticsSdk::DependencyStatus;
using Names = std::vector<std::string>;

namespace {

// The game's declaration: empty slots at 0 and 3.
SystemService::Entries GameEntries() {
    // Slots 1 and 2 hold the two tests. An empty slot draws nothing, but slot 0 is filled with an
    // empty string so that the next value lands at index 1.
    return {std::nullopt, AbTestEntry::CreateBool(1, "EquipOnGet"), AbTestEntry::CreateBool(2, "Instruction"),
            std::nullopt};
}

// Runs the service against local SDKs, a hand-moved clock and a preference folder of its own. The
// SDKs and the ad service are declared before service_, so they outlive it and the plain pointers
// it holds stay valid.
class SystemServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Routines, time, the screen and the paths are global, so what an earlier test left there
        // has to be put back first.
        App::Routines().StopAll();
        Time::Reset();
        // A fixed seed makes the test group draws the same on each run.
        Random::Seed(7);
        Screen::Set(1080, 2340, 440);  // density 250 is below the screen's, so it stays in effect
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
    }
    void TearDown() override {
        App::Routines().StopAll();
        service_.reset();
        Screen::Set(540, 960, 160);
        Application::SetPersistentDataPath("");
    }

    // Calling this again acts as a later start of the game: the service is new, but the stored
    // preferences remain. References to the previous service are invalid afterwards.
    SystemService& Start(const SystemService::Entries& entries = GameEntries()) {
        service_.reset();
        App::Routines().StopAll();
        service_ = std::make_unique<SystemService>();
        auto sdk = std::make_unique<FakeAnalyticsSdk>();
        sdk_ = sdk.get();
        service_->SetAnalyticsSdk(std::move(sdk));
        // Level times come from this clock, which moves only through AdvanceSeconds. The SDK,
        // clock and devices are set before ManualStart because start-up may already use them.
        service_->localClock = [this] { return now_; };
        service_->storeReview = &review_;
        service_->vibrator = &vibrator_;
        if (withAds_) {
            ads_ = std::make_unique<AdService>();
            ads_->SetSdks(&adSdk_, &conversion_, &social_);
            // The factory is replaced so that the ad service gets fixed test keys.
            ads_->keysFactory = [] {
                return std::unique_ptr<Oxnar::AdKeys>(
                    std::make_unique<Oxnar::AdKeysManual>("key", "inter", "reward", "", "CONVERSIONKEY"));
            };
            service_->adService = ads_.get();
        }
        // The callback runs when test groups have been drawn. The counter is not reset between
        // starts, so tests can see that a later start draws nothing.
        service_->ManualStart(entries, [this] { ++assignCallbacks_; });
        return *service_;
    }
    // Lets the start routine run and the analytics check succeed.
    void BringAnalyticsUp() {
        // ManualStart leaves the analytics start to a routine. Without this step no check has
        // begun when FinishCheck is called, and its result would wait for a later Poll.
        App::Routines().Step(0.016f);
        sdk_->FinishCheck(Status::Available);
    }
    SystemService& StartWithStored(const std::string& text,
                                   const SystemService::Entries& entries = GameEntries()) {
        // The record has to be in the preferences before the service starts, since start-up is
        // when it is read.
        PlayerPrefs::SetString(SystemService::kSaveDataKey, text);
        return Start(entries);
    }
    // Lists the top-level keys in the order in which the parsed object yields them. Text that does
    // not parse gives an empty list.
    static std::vector<std::string> KeysOf(const std::string& text) {
        std::string error;
        std::vector<std::string> keys;
        if (auto j = ParseJson(text, error))
            for (auto it = j->begin(); it != j->end(); ++it)
                keys.push_back(it.key());
        return keys;
    }
    // Moves the service's clock and nothing else: no frame is counted and no routine runs.
    // Fractions of a second are kept to the microsecond, so 2.5 becomes 2,500,000.
    void AdvanceSeconds(double s) { now_ += std::chrono::microseconds(static_cast<long long>(s * 1e6)); }
    // Searches from the end, so the newest event of that name is found; null when there is none.
    // The pointer goes into the list of calls and may become invalid when another call is
    // recorded.
    const FakeAnalyticsSdk::Call* LastEvent(const std::string& name) const {
        for (auto it = sdk_->calls.rbegin(); it != sdk_->calls.rend(); ++it)
            if (it->kind == "event" && it->name == name)
                return &*it;
        return nullptr;
    }

    // One rendered frame with the ad SDK: time, the SDK's callbacks, the routines, the service.
    void AdFrame(float dt = 0.1f) {
        Time::AdvanceFrame(dt);
        // The SDK's callbacks come before the routines, so a routine waiting for one can see the
        // result in the same frame.
        adSdk_.Poll(dt);
        App::Routines().Step(dt);
        service_->ManualUpdate(dt);
    }
    void AdFrames(float seconds) {
        // Rounds to whole frames so that a quotient just under a whole number does not lose one:
        // 2.0 s gives 20 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.1f)); ++i)
            AdFrame();
    }
    // Starts with an ad service whose SDK is up and whose interstitial is loaded.
    SystemService& StartWithAds(const std::string& stored) {
        // Must be set before the start, because Start decides from it whether the service gets an
        // ad service at all.
        withAds_ = true;
        adSdk_.settings().initDelaySeconds = 0.2f;
        adSdk_.settings().loadLatencySeconds = 0.2f;
        adSdk_.settings().adSeconds = 1.0f;
        adSdk_.InitializeSdk();
        SystemService& s = StartWithStored(stored);
        // Two seconds cover the 0.2 s for initialising and the 0.2 s for loading. They also count
        // as play time, so tests compare with the value after this and not with zero.
        AdFrames(2.0f);
        return s;
    }

    // Records the length of each pulse in place of moving a real motor.
    struct Plugin : IVibrationPlugin {
        bool HasVibrator() override { return true; }
        void Vibrate(int milliseconds) override { pulses.push_back(milliseconds); }
        std::vector<int> pulses;
    };

    TempDir data_;
    bool withAds_ = false;
    LocalAdMediationSdk adSdk_;
    // Keeps the conversion values in the order reported; registering and connecting do nothing.
    struct Conversion : IConversionSdk {
        void RegisterAppForAdNetworkAttribution(const std::string&) override {}
        void Connect(const std::string&) override {}
        void UpdateConversionValue(const std::string&, int value) override { values.push_back(value); }
        std::vector<int> values;
    };
    Conversion conversion_;
    LocalSocialSdk social_;
    LocalStoreReview review_;
    Plugin plugin_;
    std::chrono::system_clock::time_point vibrateNow_ =
        std::chrono::system_clock::time_point(std::chrono::hours(1000));
    // The vibrator has a clock apart from now_, so the pause between pulses can be tested without
    // changing level times.
    Oxnar::HyperCasual::Vibrator vibrator_{plugin_, [this] { return vibrateNow_; }};
    std::unique_ptr<AdService> ads_;
    std::unique_ptr<SystemService> service_;
    FakeAnalyticsSdk* sdk_ = nullptr;
    int assignCallbacks_ = 0;
    std::chrono::system_clock::time_point now_ =
        std::chrono::system_clock::time_point(std::chrono::hours(1000));
};

// ---- Start-up and the service record ----

TEST_F(SystemServiceTest, FirstStartCreatesAndSavesANewRecordWithDrawnGroups) {
    SystemService& s = Start();
    const SystemService::SaveData& r = *s.ServiceRecord();
    EXPECT_TRUE(s.FirstAccess());
    EXPECT_TRUE(r.vibrationEnabled);
    EXPECT_TRUE(r.soundEnabled);
    EXPECT_EQ(r.msaa, 1);
    EXPECT_EQ(r.urpDpi, 250.0f);
    EXPECT_FALSE(r.firstOpenTime.empty());
    EXPECT_TRUE(r.testGroupAssigned);
    EXPECT_EQ(assignCallbacks_, 1);
    // Four slots are declared but three values are stored: slot 0 is padded with an empty text and
    // the empty slot at the end adds nothing.
    ASSERT_EQ(r.testGroupValues.size(), 3u);
    EXPECT_EQ(r.testGroupValues[0], "");
    // Both variants are accepted, so the test does not depend on what the seed happens to draw.
    EXPECT_TRUE(r.testGroupValues[1] == "EquipOnGet_on" || r.testGroupValues[1] == "EquipOnGet_off");
    EXPECT_TRUE(r.testGroupValues[2] == "Instruction_on" || r.testGroupValues[2] == "Instruction_off");

    // Saved as compact JSON, keys in the record's order, and on disk.
    const std::string stored = PlayerPrefs::GetString(SystemService::kSaveDataKey);
    EXPECT_EQ(KeysOf(stored), (Names{"totalPlayTime", "vibrationEnabled", "soundEnabled", "testGroupAssigned",
                                     "reviewRequested", "testGroupValues", "urpDpi", "msaa",
                                     "interstitialCount", "rewardedCount", "bannerCount", "firstOpenTime"}));
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    // A second store reads the file again, so the comparison covers what was written to disk and
    // not just what PlayerPrefs holds in memory.
    PreferenceStore disk;
    disk.Open(data_.str());
    EXPECT_EQ(disk.GetString(SystemService::kSaveDataKey), stored);
}

TEST_F(SystemServiceTest, AnalyticsStartsAfterStartUpWithTheGroupsAsUserProperties) {
    SystemService& s = Start();
    const auto& values = s.ServiceRecord()->testGroupValues;
    // Start-up alone does not begin the check; that happens when the start routine first runs. The
    // groups are drawn by then, so they can go out as properties ahead of app_open.
    EXPECT_EQ(sdk_->checksStarted, 0);
    BringAnalyticsUp();
    EXPECT_EQ(sdk_->Names(), (Names{"property:test_group_0=", "property:test_group_1=" + values[1],
                                    "property:test_group_2=" + values[2], "event:app_open"}));
}

TEST_F(SystemServiceTest, ALaterStartKeepsTheGroupsAndReportsThemAgain) {
    const std::vector<std::string> first = Start().ServiceRecord()->testGroupValues;
    const std::string firstOpen = service_->ServiceRecord()->firstOpenTime;
    // Several restarts make a chance match unlikely: if both two-way groups were drawn afresh and
    // evenly at each start, all five would repeat the first with odds of 1 in 1024.
    for (int i = 0; i < 5; ++i) {
        SystemService& s = Start();
        EXPECT_FALSE(s.FirstAccess());
        EXPECT_EQ(s.ServiceRecord()->testGroupValues, first);
        EXPECT_EQ(s.ServiceRecord()->firstOpenTime, firstOpen);
    }
    // One draw over six starts in all.
    EXPECT_EQ(assignCallbacks_, 1);
    BringAnalyticsUp();
    // Three properties and app_open: the stored groups are reported again even though they were
    // not drawn in this start.
    EXPECT_EQ(sdk_->Names().size(), 4u);
}

TEST_F(SystemServiceTest, AStoredRecordIsVerifiedAndMissingKeysReadAsZero) {
    // A zero in msaa or urpDpi is not usable and is replaced by the default, 1 and 250. The
    // missing switches read as false, unlike in a new record, where they are on.
    SystemService& s =
        StartWithStored(R"({"msaa":0,"urpDpi":0,"testGroupAssigned":true,"totalPlayTime":12.5})");
    const SystemService::SaveData& r = *s.ServiceRecord();
    EXPECT_FALSE(s.FirstAccess());
    EXPECT_EQ(r.msaa, 1);
    EXPECT_EQ(r.urpDpi, 250.0f);
    EXPECT_FALSE(r.vibrationEnabled);
    // The flag says that groups were assigned, so nothing is drawn although the list is empty.
    EXPECT_TRUE(r.testGroupValues.empty());
    EXPECT_EQ(s.TotalPlayTime(), 12.5);
    EXPECT_EQ(assignCallbacks_, 0);

    // Valid values are kept as they are; 280.5 lies below the screen's density of 440.
    SystemService& kept = StartWithStored(R"({"msaa":4,"urpDpi":280.5,"testGroupAssigned":true})");
    EXPECT_EQ(kept.ServiceRecord()->msaa, 4);
    EXPECT_EQ(kept.ServiceRecord()->urpDpi, 280.5f);
}

TEST_F(SystemServiceTest, ACorruptRecordIsLoggedAndReplacedByANewOne) {
    // The three texts are invalid JSON, JSON that is not an object, and a field of the wrong type.
    for (const char* text : {"{broken", "[1]", R"({"msaa":"four"})"}) {
        LogCapture log;
        SystemService& s = StartWithStored(text);
        EXPECT_TRUE(log.Contains(LogLevel::Exception, "service record")) << text;
        EXPECT_TRUE(s.FirstAccess()) << text;
        EXPECT_EQ(s.ServiceRecord()->testGroupValues.size(), 3u) << text;
        EXPECT_EQ(s.ServiceRecord()->msaa, 1) << text;
        const std::string stored = PlayerPrefs::GetString(SystemService::kSaveDataKey);
        // The new record is saved at once with all twelve keys, so the next start no longer meets
        // the broken text.
        EXPECT_EQ(KeysOf(stored).size(), 12u) << text;
    }
}

// ---- A/B test groups ----

TEST_F(SystemServiceTest, EveryLookupFormReadsTheStoredGroups) {
    // The slots cover the odd forms on purpose: capitals, spaces, signs, an unknown word, an empty
    // rest and a number too large for 32 bits.
    SystemService& s = StartWithStored(
        R"({"testGroupAssigned":true,"testGroupValues":["","EquipOnGet_ON","Instruction_off","Num_ 42 ",
            "Num_+7","Num_x","F_1.5","Instruction_maybe","Num_-3","Num_","Num_99999999999"]})");
    struct BoolCase {
        int index;
        std::string prefix;
        bool defaultValue;
        bool expected;
    };
    // A lookup needs an index inside the list, the same prefix and a known word after the
    // underscore; otherwise it returns the default. "ON" in slot 1 counts as on, so case does not
    // matter.
    for (const BoolCase& c : std::vector<BoolCase>{{1, "EquipOnGet", false, true},
                                                   {2, "Instruction", true, false},
                                                   {7, "Instruction", true, true},  // neither on nor off
                                                   {7, "Instruction", false, false},
                                                   {2, "Equip", true, true},  // another prefix
                                                   {0, "", true, true},       // empty value
                                                   {11, "Num", true, true},   // past the end
                                                   {-1, "Num", true, true}})
        EXPECT_EQ(s.GetTestGroupBoolValue(c.index, c.prefix, c.defaultValue), c.expected)
            << c.index << " " << c.prefix;

    struct IntCase {
        int index;
        int expected;
    };
    // Spaces around the number and a plus sign are accepted, so " 42 " gives 42 and "+7" gives 7.
    // Slot 10 overflows an int and slot 6 has the prefix F, so both give the default of -1.
    for (const IntCase& c :
         std::vector<IntCase>{{3, 42}, {4, 7}, {5, -1}, {8, -3}, {9, -1}, {10, -1}, {6, -1}})
        EXPECT_EQ(s.GetTestGroupIntValue(c.index, "Num", -1), c.expected) << c.index;
    EXPECT_EQ(s.GetTestGroupFloatValue(6, "F", -1.0f), 1.5f);
    // The float lookup reads whole numbers too, with the same tolerance for spaces.
    EXPECT_EQ(s.GetTestGroupFloatValue(3, "Num", -1.0f), 42.0f);
    EXPECT_EQ(s.GetTestGroupFloatValue(5, "Num", -1.0f), -1.0f);

    EXPECT_EQ(s.GetTestGroupRawValue(1), "EquipOnGet_ON");
    // Index 11 is one past the last of the eleven values, and the result is empty, not an error.
    EXPECT_EQ(s.GetTestGroupRawValue(11), std::nullopt);
    EXPECT_EQ(s.GetTestGroupStringValue(2, "Instruction"), "off");
    // The prefix must match as a whole up to the underscore; "Instr" is only the beginning of
    // "Instruction" and finds nothing.
    EXPECT_EQ(s.GetTestGroupStringValue(2, "Instr"), std::nullopt);
    EXPECT_EQ(s.GetTestGroupStringValue(2, "Instr", "d"), "d");

    // The entry forms: none gives the default, otherwise the entry's index and prefix.
    const std::optional<AbTestEntry> none;
    const std::optional<AbTestEntry> instruction = AbTestEntry::CreateBool(2, "Instruction");
    EXPECT_TRUE(s.GetTestGroupBoolValue(none, true));
    EXPECT_EQ(s.GetTestGroupIntValue(none, 9), 9);
    EXPECT_EQ(s.GetTestGroupFloatValue(none, 2.5f), 2.5f);
    EXPECT_EQ(s.GetTestGroupStringValue(none, "d"), "d");
    EXPECT_FALSE(s.GetTestGroupBoolValue(instruction, true));
    EXPECT_EQ(s.GetTestGroupStringValue(instruction), "off");
    // The entry has no variants of its own. A lookup takes just its index and prefix, and the
    // value comes from the record.
    EXPECT_EQ(s.GetTestGroupIntValue(AbTestEntry(3, "Num", {}), 0), 42);
    EXPECT_EQ(s.GetTestGroupFloatValue(AbTestEntry(6, "F", {}), 0.0f), 1.5f);
}

TEST_F(SystemServiceTest, TheInstructionGroupDecidesTheBoolLookup) {
    for (const char* variant : {"on", "off"}) {
        SystemService& s =
            StartWithStored(std::string(R"({"testGroupAssigned":true,"testGroupValues":["","",)") +
                            "\"Instruction_" + variant + "\"]}");
        // The default is false, so the "on" case can pass only if the stored group is really read.
        EXPECT_EQ(s.GetTestGroupBoolValue(AbTestEntry::CreateBool(2, "Instruction"), false),
                  std::string(variant) == "on");
    }
}

TEST_F(SystemServiceTest, DrawingAppendsAtTheEndOfTheList) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    // The list is empty, so two empty texts are added to bring the value to index 2.
    s.InitializeAbTest(AbTestEntry(2, "A", {"x"}));
    // The list already has three values, so "B_y" is appended at index 3 and not put at index 1.
    // Entries therefore have to be drawn in rising index order for lookups to find them.
    s.InitializeAbTest(AbTestEntry(1, "B", {"y"}));
    EXPECT_EQ(s.ServiceRecord()->testGroupValues, (Names{"", "", "A_x", "B_y"}));
    EXPECT_EQ(s.GetTestGroupStringValue(1, "B", "default"), "default");

    SystemService& five = StartWithStored(R"({"testGroupAssigned":true})");
    // Padding fills all the slots below the index: five empty texts, then the value at index 5.
    five.InitializeAbTest(AbTestEntry(5, "C", {"z"}));
    EXPECT_EQ(five.ServiceRecord()->testGroupValues, (Names{"", "", "", "", "", "C_z"}));
    EXPECT_EQ(five.GetTestGroupStringValue(5, "C"), "z");
}

TEST_F(SystemServiceTest, AnEntryWithoutValuesIsLoggedAndTheOthersAreDrawn) {
    LogCapture log;
    // "Third" shares index 1 with the entry that has no values. That entry adds nothing to the
    // list, so "Third" lands at index 1.
    SystemService& s =
        Start({AbTestEntry(0, "First", {"a"}), AbTestEntry(1, "Empty", {}), AbTestEntry(1, "Third", {"c"})});
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "SystemService.InitializeAbTest(): Entry has no value. index=1 prefix=Empty"));
    EXPECT_EQ(s.ServiceRecord()->testGroupValues, (Names{"First_a", "Third_c"}));
    // An entry that could not be drawn does not keep the assignment open, so the next start will
    // not draw again.
    EXPECT_TRUE(s.ServiceRecord()->testGroupAssigned);
}

TEST_F(SystemServiceTest, EveryVariantCanBeDrawn) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    // Drawing for index 0 needs no padding and appends one value at a time, so the list becomes a
    // record of 300 draws.
    for (int i = 0; i < 300; ++i)
        s.InitializeAbTest(AbTestEntry(0, "T", {"a", "b", "c"}));
    std::map<std::string, int> counts;
    for (const std::string& v : s.ServiceRecord()->testGroupValues)
        ++counts[v];
    EXPECT_EQ(counts.size(), 3u);
    // About 100 draws per variant are expected with a standard deviation near 8, so a limit of 60
    // leaves ample room for chance.
    for (const char* v : {"T_a", "T_b", "T_c"})
        EXPECT_GT(counts[v], 60) << v;
}

// ---- Level events ----

TEST_F(SystemServiceTest, LevelEventsQueuedBeforeAnalyticsGoOutAfterTheUserProperties) {
    SystemService& s = Start();
    // The start routine has not run yet, so this event enters the queue before app_open and keeps
    // that place when the queue is sent.
    s.OnLevelStart();
    BringAnalyticsUp();
    const Names names = sdk_->Names();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[2].rfind("property:test_group_2=", 0), 0u);
    EXPECT_EQ(names[3], "event:level_start");
    EXPECT_EQ(names[4], "event:app_open");
}

TEST_F(SystemServiceTest, ALevelOf2Point5SecondsOver150FramesReportsItsAverageFrameTime) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true,"totalPlayTime":100})");
    BringAnalyticsUp();
    s.OnLevelStart();
    const FakeAnalyticsSdk::Call* start = LastEvent("level_start");
    ASSERT_NE(start, nullptr);
    // The stored 100 is unchanged because no ManualUpdate has run since the start.
    EXPECT_EQ(ParamText(*start, "total_play_time"), "100");

    for (int i = 0; i < 150; ++i)
        Time::AdvanceFrame(1.0f / 60.0f);
    AdvanceSeconds(2.5);
    LogCapture log;
    // The clock gives 2.5 s and the frame counter 150, so the average is 2.5 / 150 = 0.01667 s.
    // The log shows it as 16.67 ms, while the event carries seconds.
    s.OnLevelEnd();
    EXPECT_TRUE(log.Contains("LevelEnd: t=2.500 avgFrameTime=16.67"));
    const FakeAnalyticsSdk::Call* end = LastEvent("level_end");
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->parameters.size(), 3u);
    EXPECT_EQ(end->parameters[0].name, "level_time");
    EXPECT_DOUBLE_EQ(std::get<double>(end->parameters[0].value), 2.5);
    EXPECT_EQ(end->parameters[1].name, "avg_frame_time");
    EXPECT_NEAR(std::get<double>(end->parameters[1].value), 2.5 / 150, 1e-12);
    EXPECT_EQ(end->parameters[2].name, "total_play_time");
}

TEST_F(SystemServiceTest, ALevelFailUsesItsOwnWordAndEvent) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    // False keeps the level_start event from being sent, but the level's time and frames are still
    // measured, as the fail event below shows.
    s.OnLevelStart(false);
    EXPECT_EQ(LastEvent("level_start"), nullptr);
    // One frame of 0.5 s against a clock that moves 1 s: the average of 1000 ms shows that the
    // level time comes from the clock and not from the sum of frame times.
    Time::AdvanceFrame(0.5f);
    AdvanceSeconds(1.0);
    LogCapture log;
    s.OnLevelFail();
    EXPECT_TRUE(log.Contains("LevelFail: t=1.000 avgFrameTime=1000.00"));
    const FakeAnalyticsSdk::Call* fail = LastEvent("ox_level_fail");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(ParamText(*fail, "level_time"), "1");
    EXPECT_EQ(LastEvent("level_end"), nullptr);

    // With false the end of the level adds no call of any kind, not even one under another name.
    const std::size_t calls = sdk_->calls.size();
    s.OnLevelEnd(false);
    EXPECT_EQ(sdk_->calls.size(), calls);
}

TEST_F(SystemServiceTest, ALevelEndedInItsFirstFrameStaysFinite) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    s.OnLevelStart();
    AdvanceSeconds(0.25);
    // No frame has passed since the start, so dividing the time by the frame count as it stands
    // would give infinity.
    s.OnLevelEnd();
    const FakeAnalyticsSdk::Call* end = LastEvent("level_end");
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(std::isfinite(std::get<double>(end->parameters[1].value)));
}

TEST_F(SystemServiceTest, TimeInTheBackgroundIsLeftOutOfTheLevelTime) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    s.OnLevelStart();
    Time::AdvanceFrame(0.1f);
    AdvanceSeconds(2.0);
    // The background time runs from this first pause to the first resume. If the second pause
    // started it anew, the 30 s between them would count as level time.
    s.OnApplicationPause(true);
    AdvanceSeconds(30.0);
    s.OnApplicationPause(true);  // a second pause changes nothing
    AdvanceSeconds(5.0);
    s.OnApplicationPause(false);
    s.OnApplicationPause(false);  // nor does a second resume
    AdvanceSeconds(1.0);
    s.OnLevelEnd();
    // 2.0 s before the pause and 1.0 s after it; the 30 + 5 = 35 s between are left out.
    EXPECT_DOUBLE_EQ(std::get<double>(LastEvent("level_end")->parameters[0].value), 3.0);
}

// ---- Play time ----

TEST_F(SystemServiceTest, PlayTimeGrowsByTheClampedFrameTimeAndNotDuringAds) {
    // The stored record has no play time, so the total is far below the point at which a store
    // review takes the place of the interstitial.
    SystemService& s = StartWithAds(R"({"testGroupAssigned":true})");
    ASSERT_TRUE(s.InterstitialReady());
    const double atStart = s.TotalPlayTime();
    Time::AdvanceFrame(0.25f);
    s.ManualUpdate(Time::deltaTime());
    EXPECT_NEAR(s.TotalPlayTime(), atStart + 0.25, 1e-6);
    // A frame of 10 s, as after a stall, adds no more than the largest frame time allowed by Time.
    Time::AdvanceFrame(10.0f);
    s.ManualUpdate(Time::deltaTime());
    EXPECT_NEAR(s.TotalPlayTime(), atStart + 0.25 + Time::maximumDeltaTime(), 1e-6);

    // Start runs the routine up to its first wait at once, so the ad is already playing without
    // another frame.
    App::Routines().Start(s.CoShowInterstitial());
    ASSERT_TRUE(s.AdPlaying());
    const double before = s.TotalPlayTime();
    // The ad lasts 1 s here, so it is still open after this frame and the total must stand still.
    AdFrame(0.25f);
    EXPECT_EQ(s.TotalPlayTime(), before);
    adSdk_.Close();
    // This frame lets the routine see that the ad was closed; play time counts again from then on.
    AdFrame();
    EXPECT_FALSE(s.AdPlaying());
    EXPECT_TRUE(s.LastAdShown());
    EXPECT_GT(s.TotalPlayTime(), before);
    // Play time is stored whenever the record is saved.
    s.SetEnableVibration(true);
    // The expected number is written in the shortest form that reads back to the same double, so
    // the stored text must keep full precision.
    EXPECT_NE(PlayerPrefs::GetString(SystemService::kSaveDataKey)
                  .find("\"totalPlayTime\":" + fmt::format("{}", s.TotalPlayTime())),
              std::string::npos);
}

// Play time reaches the disk at every level end and at quit, so the next start goes on from it.
TEST_F(SystemServiceTest, PlayTimeIsSavedAtEveryLevelEndAndAtQuit) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    // Opens the preferences afresh at each call, so a value that is still in memory but not on
    // disk is not taken for saved.
    auto stored = [&] {
        PreferenceStore disk;  // what a later start would read
        disk.Open(data_.str());
        SystemService::SaveData record;
        std::string error;
        EXPECT_TRUE(JsonUtility::FromJson(disk.GetString(SystemService::kSaveDataKey), record, error)) << error;
        return record.totalPlayTime;
    };
    // The time is split into ten frames so that the frame limit does not cut it: 2.0 s becomes ten
    // frames of 0.2 s.
    auto play = [&](float seconds) {
        for (int i = 0; i < 10; ++i) {
            Time::AdvanceFrame(seconds / 10);
            s.ManualUpdate(Time::deltaTime());
        }
    };
    s.OnLevelStart();
    play(2.0f);
    s.OnLevelEnd();
    // The stored value must match the total almost exactly, while the wider tolerance below allows
    // for adding up float frame times.
    EXPECT_NEAR(stored(), s.TotalPlayTime(), 1e-9);
    EXPECT_NEAR(stored(), 2.0, 1e-3);
    s.OnLevelStart();
    play(1.0f);
    s.OnLevelFail();
    EXPECT_NEAR(stored(), 3.0, 1e-3);
    play(0.5f);
    // The last 0.5 s belongs to no level, so saving at quit is what brings the total to 2 + 1 +
    // 0.5 = 3.5 s.
    s.OnApplicationQuit();
    EXPECT_NEAR(stored(), 3.5, 1e-3);
}

// ---- Error forwarding ----

TEST_F(SystemServiceTest, AnExceptionIsSentWithItsTraceInAtMostEightParameters) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    (void)s;
    // The trace begins with a newline and has blank lines between its frames; these must not use
    // up parameters.
    std::string trace = "\n";
    for (int i = 1; i <= 12; ++i)
        trace += fmt::format("at line{:02} of a rather long stack frame\n\n", i);
    // The error entry is written from inside the log listener, so it reaches stderr but not other listeners.
    testing::internal::CaptureStderr();
    Log::Exception("boom", trace);
    const std::string written = testing::internal::GetCapturedStderr();
    Log::Error("not an exception");

    const FakeAnalyticsSdk::Call* e = LastEvent("ox_exception");
    ASSERT_NE(e, nullptr);
    // One message and eight trace parameters, although the trace has twelve frames.
    ASSERT_EQ(e->parameters.size(), 9u);
    EXPECT_EQ(ParamText(*e, "message"), "boom");
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(ParamText(*e, "trace" + std::to_string(i)),
                  fmt::format("at line{:02} of a rather long stack frame", i));
    // The first seven frames get a parameter each and the eighth takes all the rest. Frames 8 to
    // 12 are 5 * 40 = 200 characters with their newlines, cut to 99. The blank lines inside this
    // rest are kept.
    const std::string last = ParamText(*e, "trace8");
    EXPECT_EQ(last.size(), 99u);
    EXPECT_EQ(last.rfind("at line08 of a rather long stack frame\n\nat line09", 0), 0u);
    EXPECT_NE(written.find("[error] SystemService.OnException(): boom\n\ttrace1: at line01 of a rather long "
                           "stack frame\n\ttrace2: at line02"),
              std::string::npos)
        << written;
    EXPECT_EQ(LastEvent("ox_exception"), e);  // the plain error line was not forwarded
}

TEST_F(SystemServiceTest, ExceptionsFromOtherThreadsOrAfterDestructionAreNotForwarded) {
    StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    // The thread is joined first, so the exception has been logged in full before the check. The
    // service forwards what is logged on its own thread.
    std::thread([] { Log::Exception("worker", "trace"); }).join();
    EXPECT_EQ(LastEvent("ox_exception"), nullptr);
    Log::Exception("main", "");
    const FakeAnalyticsSdk::Call* e = LastEvent("ox_exception");
    ASSERT_NE(e, nullptr);
    // An empty trace adds no parameter, so the message stands alone.
    EXPECT_EQ(e->parameters.size(), 1u);
    service_.reset();
    // The fake SDK was destroyed together with the service, so sdk_ cannot be looked at here; the
    // call must simply reach no listener that is gone.
    Log::Exception("after", "");  // the listener is gone with the service
}

// ---- Vibration ----

TEST_F(SystemServiceTest, TheVibrationSwitchIsSavedAndObeyed) {
    SystemService& s = Start();
    EXPECT_TRUE(s.HasVibrator());
    s.VibrateStrong();
    EXPECT_EQ(plugin_.pulses, std::vector<int>{100});
    vibrateNow_ += std::chrono::milliseconds(100);
    s.VibrateWeak();  // within 0.125 s of the last pulse
    EXPECT_EQ(plugin_.pulses.size(), 1u);
    // 200 ms have passed since the last real pulse but 100 ms since the refused one. The pulse is
    // given, so a refused request does not restart the 0.125 s wait.
    vibrateNow_ += std::chrono::milliseconds(100);
    s.VibrateWeak();
    EXPECT_EQ(plugin_.pulses, (std::vector<int>{100, 5}));
    s.SetEnableVibration(false);
    // A full second is well past the wait, so the silence below comes from the switch.
    vibrateNow_ += std::chrono::seconds(1);
    s.VibrateStrong();
    s.VibrateWeak();
    EXPECT_EQ(plugin_.pulses.size(), 2u);
    // The second start reads the switch from the stored preferences, which shows that turning it
    // off saved the record.
    SystemService& again = Start();
    EXPECT_FALSE(again.VibrationEnabled());
}

// ---- Advertisements, store review and consent ----

TEST_F(SystemServiceTest, AnalyticsWaitsForTheAdSdkAndTheFirstStartReportsTheConversionValue) {
    withAds_ = true;
    adSdk_.settings().initDelaySeconds = 0.5f;
    adSdk_.InitializeSdk();
    SystemService& s = Start();
    s.OnLevelStart(true);
    // Three frames make 0.3 s, less than the 0.5 s that the mediation SDK needs.
    for (int i = 0; i < 3; ++i)
        AdFrame();
    // No check is waiting yet, so this only sets the result that a later check will get.
    sdk_->FinishCheck(Status::Available);
    EXPECT_EQ(sdk_->checksStarted, 0);  // analytics waits for the mediation SDK
    EXPECT_TRUE(conversion_.values.empty());
    // Ten more frames pass the 0.5 s mark. The mediation SDK comes up and the start routine can go
    // on to analytics.
    AdFrames(1.0f);
    ASSERT_EQ(sdk_->checksStarted, 1);
    sdk_->FinishCheck(Status::Available);
    const std::vector<std::string> names = sdk_->Names();
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[0], "property:test_group_0=");
    EXPECT_EQ(names[3], "event:level_start");  // queued before analytics, sent after the properties
    EXPECT_EQ(names[4], "event:app_open");
    // The first start reports the value 0 once, and not before the ad SDK is ready.
    EXPECT_EQ(conversion_.values, std::vector<int>{0});
}

TEST_F(SystemServiceTest, InChinaAnalyticsStaysOffAndEventsAreDropped) {
    withAds_ = true;
    adSdk_.settings().initDelaySeconds = 0.1f;
    // The country comes from the mediation SDK, which is one reason why analytics cannot begin
    // before that SDK is up.
    adSdk_.settings().countryCode = "cn";
    adSdk_.InitializeSdk();
    SystemService& s = Start();
    AdFrames(1.0f);
    EXPECT_TRUE(ads_->IsInChina());
    EXPECT_EQ(sdk_->checksStarted, 0);
    s.OnLevelStart(true);
    // No check was started, so there is no callback to run and the result reaches nobody.
    sdk_->FinishCheck(Status::Available);
    EXPECT_TRUE(sdk_->calls.empty());
    EXPECT_FALSE(s.Analytics()->AnalyticsReady());
}

TEST_F(SystemServiceTest, ConsentRequiredWithoutADialogTemplateSetsNoConsent) {
    TempDir emptyAssets;
    // An empty folder as the resource root means that the dialog's template cannot be found.
    Resources::SetRoot(emptyAssets.str());
    withAds_ = true;
    adSdk_.settings().initDelaySeconds = 0.1f;
    adSdk_.settings().consentDialogState = IAdMediationSdk::ConsentDialogState::Applies;
    adSdk_.InitializeSdk();
    Start();
    AdFrames(1.0f);
    EXPECT_TRUE(ads_->NeedGdprDialog());
    sdk_->FinishCheck(Status::Available);
    EXPECT_EQ(LastEvent("ox_gdpr_accept"), nullptr);
    // Without a dialog nobody can accept, so consent stays unset and start-up goes on without it.
    EXPECT_FALSE(adSdk_.HasUserConsent());
    // The resource root is global, so the shipped assets are set again for the tests that follow.
    Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
}

TEST_F(SystemServiceTest, TheConsentDialogStopsTimeUntilAcceptedAndThenConsentIsGiven) {
    // The template names its components as text, so their types must be registered before it can
    // be built.
    RegisterUiComponents();
    ComponentRegistry::Register<Oxnar::HyperCasual::GdprDialog>("GdprDialog");
    withAds_ = true;
    adSdk_.settings().initDelaySeconds = 0.1f;
    adSdk_.settings().consentDialogState = IAdMediationSdk::ConsentDialogState::Applies;
    adSdk_.InitializeSdk();
    Start();
    AdFrames(1.0f);
    sdk_->FinishCheck(Status::Available);
    Oxnar::HyperCasual::GdprDialog* dialog = service_->ConsentDialog();
    ASSERT_NE(dialog, nullptr);  // the shipped template
    EXPECT_TRUE(dialog->blackScreenVisible);
    // The game stands still while the dialog is open. The frames below pass their own step to the
    // SDK and the routines, so those keep running.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_NE(dialog->messageText.find(Application::productName()), std::string::npos);
    // The placeholder must be gone from the text, replaced by the product name checked above.
    EXPECT_EQ(dialog->messageText.find("${APP_NAME}"), std::string::npos);
    // Waiting alone must not give consent, however many frames pass.
    AdFrames(1.0f);
    EXPECT_FALSE(adSdk_.HasUserConsent());
    LogCapture log;
    dialog->OnClickGdprAccept();
    // The click is taken up by the waiting routine in the next frame, which then closes the
    // dialog, restores time and passes on the consent.
    AdFrame();
    EXPECT_EQ(service_->ConsentDialog(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(adSdk_.HasUserConsent());
    EXPECT_NE(LastEvent("ox_gdpr_accept"), nullptr);
    EXPECT_TRUE(log.Contains("Accept Gdpr: True"));
}

TEST_F(SystemServiceTest, TheReviewSlotRequestsTheReviewOnceThenInterstitialsFollow) {
    // The stored total is already at the limit of 2400 s, so the first interstitial slot goes to
    // the review.
    SystemService& s = StartWithAds(R"({"testGroupAssigned":true,"totalPlayTime":2400})");
    BringAnalyticsUp();
    ASSERT_TRUE(s.InterstitialReady());
    LogCapture log;
    App::Routines().Start(s.CoShowInterstitial());
    AdFrame();
    EXPECT_EQ(review_.requests, 1);
    EXPECT_EQ(review_.launches, 1);
    EXPECT_FALSE(s.AdPlaying());
    // The review takes the place of the ad, although an interstitial was ready.
    EXPECT_EQ(adSdk_.InterstitialShows(), 0);
    // The last digits are left open because the frames of the start have added about two seconds
    // to 2400.
    EXPECT_TRUE(log.Contains("StoreReview: 240"));
    EXPECT_TRUE(log.Contains(" >= 2400"));
    EXPECT_TRUE(log.Contains("CoAndroidReview end : NoError"));
    EXPECT_NE(LastEvent("ox_store_review"), nullptr);
    // The flag is saved in the record, so the review is not asked for again, neither at the next
    // slot nor after a restart.
    EXPECT_TRUE(s.ServiceRecord()->reviewRequested);
    EXPECT_NE(PlayerPrefs::GetString(SystemService::kSaveDataKey).find("\"reviewRequested\":true"),
              std::string::npos);

    App::Routines().Start(s.CoShowInterstitial());
    EXPECT_TRUE(s.AdPlaying());
    EXPECT_EQ(adSdk_.InterstitialShows(), 1);
    EXPECT_EQ(review_.requests, 1);
}

TEST_F(SystemServiceTest, AStoreReviewErrorEndsTheRequestButCountsItAsDone) {
    review_.requestError = IStoreReview::ErrorCode::ErrorRequestingFlow;
    // 5000 s is above the review limit, and no ad service is needed because the review comes
    // before the ad.
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true,"totalPlayTime":5000})");
    LogCapture log;
    App::Routines().Start(s.CoShowInterstitial());
    App::Routines().Step(0.1f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "RequestReviewFlow Error: ErrorRequestingFlow"));
    EXPECT_EQ(review_.launches, 0);
    // The request is marked as done even though it failed, so later slots go to interstitials and
    // do not retry.
    EXPECT_TRUE(s.ServiceRecord()->reviewRequested);
}

TEST_F(SystemServiceTest, WithoutAnAdServiceNothingIsShownAndFlagsReadFalse) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    const int id = App::Routines().Start(s.CoShowRewarded());
    // The routine ends within Start itself, so a caller waiting for it is not held up when there
    // is no ad service.
    EXPECT_FALSE(App::Routines().IsRunning(id));
    EXPECT_FALSE(s.AdPlaying());
    EXPECT_FALSE(s.LastAdShown());
    EXPECT_FALSE(s.LastRewardedReceived());
    // Loading must also be harmless without an ad service, and leaves nothing ready.
    s.LoadRewarded();
    EXPECT_FALSE(s.RewardedReady());
}

TEST_F(SystemServiceTest, AdEndCountersAreSavedAndReportedDuringTheFirstDay) {
    SystemService& s = StartWithAds(R"({"testGroupAssigned":true})");
    // These direct calls raise one counter each; the shows below are measured against them.
    s.OnRewardedAdEnd();
    s.OnInterstitialAdEnd();
    EXPECT_EQ(s.ServiceRecord()->rewardedCount, 1);
    EXPECT_EQ(s.ServiceRecord()->interstitialCount, 1);
    // A shown interstitial counts; a show with nothing ready does not.
    ASSERT_TRUE(s.InterstitialReady());
    App::Routines().Start(s.CoShowInterstitial());
    adSdk_.Close();
    AdFrame();
    AdFrame();
    EXPECT_TRUE(s.LastAdShown());
    // One from the direct call and one from the ad that was really shown.
    EXPECT_EQ(s.ServiceRecord()->interstitialCount, 2);
    App::Routines().Start(s.CoShowRewarded());
    AdFrame();
    // The flag was true after the interstitial, so a show that comes to nothing has to reset it.
    EXPECT_FALSE(s.LastAdShown());
    EXPECT_EQ(s.ServiceRecord()->rewardedCount, 1);
    EXPECT_NE(PlayerPrefs::GetString(SystemService::kSaveDataKey).find("\"rewardedCount\":1"),
              std::string::npos);
    // The stored record had no first-open time, so no conversion value can be dated.
    EXPECT_TRUE(conversion_.values.empty());
}

// ---- Resolution and the debug tools ----

TEST_F(SystemServiceTest, TheStoredQualityIsAppliedAndTheDensityInEffectStored) {
    Screen::Set(720, 1280, 320);
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true,"urpDpi":200,"msaa":2})");
    // A density of 200 would give 720 * 200 / 320 = 450 pixels across, but the width ends at 480.
    // That is a scale of 2/3, so the density stored is 320 * 2/3 = 213.33 and the height of 853.33
    // becomes 854.
    EXPECT_FLOAT_EQ(s.ServiceRecord()->urpDpi, 213.33333f);
    EXPECT_EQ(s.ScreenWidth(), 480);
    EXPECT_EQ(s.ScreenHeight(), 854);
    EXPECT_NE(PlayerPrefs::GetString(SystemService::kSaveDataKey).find("\"urpDpi\":213.33"),
              std::string::npos);
    // A slow level lowers multisampling first and saves it.
    s.OnLevelStart(false);
    for (int i = 0; i < 10; ++i)
        Time::AdvanceFrame(0.05f);
    AdvanceSeconds(0.5);  // 50 ms per frame: 20 fps
    // False leaves out the analytics event, but the frame rate is still judged and the quality
    // adjusted.
    s.OnLevelEnd(false);
    EXPECT_EQ(s.ServiceRecord()->msaa, 1);
    EXPECT_NE(PlayerPrefs::GetString(SystemService::kSaveDataKey).find("\"msaa\":1"), std::string::npos);
}

TEST_F(SystemServiceTest, TheTapCodeOpensTheDebugMenuWithTheGroups) {
    Oxnar::HiddenCommand command;
    command.SetPassword("19");
    // Built by hand and not through Start, because the hidden command has to be set before
    // ManualStart.
    SystemService& s = [&]() -> SystemService& {
        service_.reset();
        service_ = std::make_unique<SystemService>();
        service_->SetAnalyticsSdk(std::make_unique<FakeAnalyticsSdk>());
        service_->hiddenCommand = &command;
        PlayerPrefs::SetString(
            SystemService::kSaveDataKey,
            R"({"testGroupAssigned":true,"testGroupValues":["","EquipOnGet_on","Instruction_off"]})");
        service_->ManualStart(GameEntries(), nullptr);
        return *service_;
    }();
    EXPECT_EQ(s.DebugMenu(), nullptr);
    // The screen counts as three by three fields of 300 pixels, numbered from 1. The press at (10,
    // 10) gives 1 and the one at (890, 890) gives 9, which completes "19" without waiting for the
    // release.
    command.OnPointer(true, {10, 10}, 900, 900);
    command.OnPointer(false, {10, 10}, 900, 900);
    command.OnPointer(true, {890, 890}, 900, 900);
    ASSERT_NE(s.DebugMenu(), nullptr);
    EXPECT_TRUE(s.DebugMenu()->Visible());
    // The menu lists six slots whatever the record holds; those past its three values are shown
    // empty.
    EXPECT_EQ(s.DebugMenu()->TestGroupText(), "0: \n1: EquipOnGet_on\n2: Instruction_off\n3: \n4: \n5: \n");
    EXPECT_EQ(s.DebugMenu()->VersionsText().rfind("app: ", 0), 0u);
    EXPECT_EQ(s.DebugMenu()->ResolutionText(),
              fmt::format("{} x {} dpi={}", s.ScreenWidth(), s.ScreenHeight(), s.ScreenDpi()));

    // The frame-rate toggle shows and hides the overlay; hiding first does nothing.
    s.SetEnableFpsView(false);
    EXPECT_EQ(s.FpsOverlay(), nullptr);
    s.DebugMenu()->OnToggleFpsView(true);
    // The overlay is made when it is first shown. Later it is hidden and not destroyed, so the
    // pointer stays usable below.
    ASSERT_NE(s.FpsOverlay(), nullptr);
    Time::AdvanceFrame(1.0f / 60.0f);
    s.ManualUpdate(Time::deltaTime());
    EXPECT_EQ(s.FpsOverlay()->Text().rfind("AVG: ", 0), 0u);
    s.DebugMenu()->OnToggleFpsView(false);
    EXPECT_FALSE(s.FpsOverlay()->Visible());
    s.DebugMenu()->OnClickClose();
    EXPECT_FALSE(s.DebugMenu()->Visible());
    // The service holds a pointer to the command, which is local to this test, so the service must
    // go before the command does.
    service_.reset();
}

TEST(FpsViewTest, SteadyFramesReadNearTheRateAndAHitchPullsTheSpikeRateDown) {
    Oxnar::FpsView view;
    // 600 frames let the averages settle: with a weight of 0.05 per frame, what is left of the
    // starting value is 0.95 to the power of 600, practically nothing.
    for (int i = 0; i < 600; ++i)
        view.ManualUpdate(1.0f / 60.0f);
    EXPECT_NEAR(view.AverageFps(), 60.0f, 0.1f);
    EXPECT_NEAR(view.SpikeFps(), 60.0f, 0.1f);
    view.ManualUpdate(0.5f);
    // (0.5 - 1/60) * 0.05 added to the frame time gives about 24.5 fps; the 8th-power mean falls to about 3.
    EXPECT_NEAR(view.AverageFps(), 24.5f, 0.5f);
    // The hitch outweighs the steady frames in this mean: 0.5 * 0.05^(1/8) is about 0.344 s, or
    // 2.9 fps, so one long frame shows here far more than in the plain average.
    EXPECT_LT(view.SpikeFps(), 4.0f);
}

}  // namespace
