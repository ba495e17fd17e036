// The system service: start-up with the service record, A/B test groups and their lookups, level events,
// play time, suspension and error forwarding to analytics.
#include <gtest/gtest.h>

#include <thread>

#include "FakeAnalyticsSdk.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"
#include "services/SystemService.h"
#include "support/TempDir.h"

using Oxnar::HyperCasual::SystemService;
using AbTestEntry = SystemService::AbTestEntry;
using Status = IAnalyticsSdk::DependencyStatus;
using Names = std::vector<std::string>;

namespace {

// The game's declaration: empty slots at 0 and 3.
SystemService::Entries GameEntries() {
    return {std::nullopt, AbTestEntry::CreateBool(1, "EquipOnGet"), AbTestEntry::CreateBool(2, "Instruction"),
            std::nullopt};
}

class SystemServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::Routines().StopAll();
        Time::Reset();
        Random::Seed(7);
        Application::SetPersistentDataPath(data_.str());
        PlayerPrefs::Open(data_.str());
    }
    void TearDown() override {
        App::Routines().StopAll();
        service_.reset();
        Application::SetPersistentDataPath("");
    }

    SystemService& Start(const SystemService::Entries& entries = GameEntries()) {
        service_.reset();
        App::Routines().StopAll();
        service_ = std::make_unique<SystemService>();
        auto sdk = std::make_unique<FakeAnalyticsSdk>();
        sdk_ = sdk.get();
        service_->SetAnalyticsSdk(std::move(sdk));
        service_->localClock = [this] { return now_; };
        service_->ManualStart(entries, [this] { ++assignCallbacks_; });
        return *service_;
    }
    // Lets the start routine run and the analytics check succeed.
    void BringAnalyticsUp() {
        App::Routines().Step(0.016f);
        sdk_->FinishCheck(Status::Available);
    }
    SystemService& StartWithStored(const std::string& text,
                                   const SystemService::Entries& entries = GameEntries()) {
        PlayerPrefs::SetString(SystemService::kSaveDataKey, text);
        return Start(entries);
    }
    static std::vector<std::string> KeysOf(const std::string& text) {
        std::string error;
        std::vector<std::string> keys;
        if (auto j = ParseJson(text, error))
            for (auto it = j->begin(); it != j->end(); ++it)
                keys.push_back(it.key());
        return keys;
    }
    void AdvanceSeconds(double s) { now_ += std::chrono::microseconds(static_cast<long long>(s * 1e6)); }
    const FakeAnalyticsSdk::Call* LastEvent(const std::string& name) const {
        for (auto it = sdk_->calls.rbegin(); it != sdk_->calls.rend(); ++it)
            if (it->kind == "event" && it->name == name)
                return &*it;
        return nullptr;
    }

    TempDir data_;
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
    ASSERT_EQ(r.testGroupValues.size(), 3u);
    EXPECT_EQ(r.testGroupValues[0], "");
    EXPECT_TRUE(r.testGroupValues[1] == "EquipOnGet_on" || r.testGroupValues[1] == "EquipOnGet_off");
    EXPECT_TRUE(r.testGroupValues[2] == "Instruction_on" || r.testGroupValues[2] == "Instruction_off");

    // Saved as compact JSON, keys in the record's order, and on disk.
    const std::string stored = PlayerPrefs::GetString(SystemService::kSaveDataKey);
    EXPECT_EQ(KeysOf(stored), (Names{"totalPlayTime", "vibrationEnabled", "soundEnabled", "testGroupAssigned",
                                     "reviewRequested", "testGroupValues", "urpDpi", "msaa",
                                     "interstitialCount", "rewardedCount", "bannerCount", "firstOpenTime"}));
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    PreferenceStore disk;
    disk.Open(data_.str());
    EXPECT_EQ(disk.GetString(SystemService::kSaveDataKey), stored);
}

TEST_F(SystemServiceTest, AnalyticsStartsAfterStartUpWithTheGroupsAsUserProperties) {
    SystemService& s = Start();
    const auto& values = s.ServiceRecord()->testGroupValues;
    EXPECT_EQ(sdk_->checksStarted, 0);
    BringAnalyticsUp();
    EXPECT_EQ(sdk_->Names(), (Names{"property:test_group_0=", "property:test_group_1=" + values[1],
                                    "property:test_group_2=" + values[2], "event:app_open"}));
}

TEST_F(SystemServiceTest, ALaterStartKeepsTheGroupsAndReportsThemAgain) {
    const std::vector<std::string> first = Start().ServiceRecord()->testGroupValues;
    const std::string firstOpen = service_->ServiceRecord()->firstOpenTime;
    for (int i = 0; i < 5; ++i) {
        SystemService& s = Start();
        EXPECT_FALSE(s.FirstAccess());
        EXPECT_EQ(s.ServiceRecord()->testGroupValues, first);
        EXPECT_EQ(s.ServiceRecord()->firstOpenTime, firstOpen);
    }
    EXPECT_EQ(assignCallbacks_, 1);
    BringAnalyticsUp();
    EXPECT_EQ(sdk_->Names().size(), 4u);
}

TEST_F(SystemServiceTest, AStoredRecordIsVerifiedAndMissingKeysReadAsZero) {
    SystemService& s =
        StartWithStored(R"({"msaa":0,"urpDpi":0,"testGroupAssigned":true,"totalPlayTime":12.5})");
    const SystemService::SaveData& r = *s.ServiceRecord();
    EXPECT_FALSE(s.FirstAccess());
    EXPECT_EQ(r.msaa, 1);
    EXPECT_EQ(r.urpDpi, 250.0f);
    EXPECT_FALSE(r.vibrationEnabled);
    EXPECT_TRUE(r.testGroupValues.empty());
    EXPECT_EQ(s.TotalPlayTime(), 12.5);
    EXPECT_EQ(assignCallbacks_, 0);

    SystemService& kept = StartWithStored(R"({"msaa":4,"urpDpi":180.5,"testGroupAssigned":true})");
    EXPECT_EQ(kept.ServiceRecord()->msaa, 4);
    EXPECT_EQ(kept.ServiceRecord()->urpDpi, 180.5f);
}

TEST_F(SystemServiceTest, ACorruptRecordIsLoggedAndReplacedByANewOne) {
    for (const char* text : {"{broken", "[1]", R"({"msaa":"four"})"}) {
        LogCapture log;
        SystemService& s = StartWithStored(text);
        EXPECT_TRUE(log.Contains(LogLevel::Exception, "service record")) << text;
        EXPECT_TRUE(s.FirstAccess()) << text;
        EXPECT_EQ(s.ServiceRecord()->testGroupValues.size(), 3u) << text;
        EXPECT_EQ(s.ServiceRecord()->msaa, 1) << text;
        const std::string stored = PlayerPrefs::GetString(SystemService::kSaveDataKey);
        EXPECT_EQ(KeysOf(stored).size(), 12u) << text;
    }
}

// ---- A/B test groups ----

TEST_F(SystemServiceTest, EveryLookupFormReadsTheStoredGroups) {
    SystemService& s = StartWithStored(
        R"({"testGroupAssigned":true,"testGroupValues":["","EquipOnGet_ON","Instruction_off","Num_ 42 ",
            "Num_+7","Num_x","F_1.5","Instruction_maybe","Num_-3","Num_","Num_99999999999"]})");
    struct BoolCase {
        int index;
        std::string prefix;
        bool defaultValue;
        bool expected;
    };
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
    for (const IntCase& c :
         std::vector<IntCase>{{3, 42}, {4, 7}, {5, -1}, {8, -3}, {9, -1}, {10, -1}, {6, -1}})
        EXPECT_EQ(s.GetTestGroupIntValue(c.index, "Num", -1), c.expected) << c.index;
    EXPECT_EQ(s.GetTestGroupFloatValue(6, "F", -1.0f), 1.5f);
    EXPECT_EQ(s.GetTestGroupFloatValue(3, "Num", -1.0f), 42.0f);
    EXPECT_EQ(s.GetTestGroupFloatValue(5, "Num", -1.0f), -1.0f);

    EXPECT_EQ(s.GetTestGroupRawValue(1), "EquipOnGet_ON");
    EXPECT_EQ(s.GetTestGroupRawValue(11), std::nullopt);
    EXPECT_EQ(s.GetTestGroupStringValue(2, "Instruction"), "off");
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
    EXPECT_EQ(s.GetTestGroupIntValue(AbTestEntry(3, "Num", {}), 0), 42);
    EXPECT_EQ(s.GetTestGroupFloatValue(AbTestEntry(6, "F", {}), 0.0f), 1.5f);
}

TEST_F(SystemServiceTest, TheInstructionGroupDecidesTheBoolLookup) {
    for (const char* variant : {"on", "off"}) {
        SystemService& s =
            StartWithStored(std::string(R"({"testGroupAssigned":true,"testGroupValues":["","",)") +
                            "\"Instruction_" + variant + "\"]}");
        EXPECT_EQ(s.GetTestGroupBoolValue(AbTestEntry::CreateBool(2, "Instruction"), false),
                  std::string(variant) == "on");
    }
}

TEST_F(SystemServiceTest, DrawingAppendsAtTheEndOfTheList) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    s.InitializeAbTest(AbTestEntry(2, "A", {"x"}));
    s.InitializeAbTest(AbTestEntry(1, "B", {"y"}));
    EXPECT_EQ(s.ServiceRecord()->testGroupValues, (Names{"", "", "A_x", "B_y"}));
    EXPECT_EQ(s.GetTestGroupStringValue(1, "B", "default"), "default");

    SystemService& five = StartWithStored(R"({"testGroupAssigned":true})");
    five.InitializeAbTest(AbTestEntry(5, "C", {"z"}));
    EXPECT_EQ(five.ServiceRecord()->testGroupValues, (Names{"", "", "", "", "", "C_z"}));
    EXPECT_EQ(five.GetTestGroupStringValue(5, "C"), "z");
}

TEST_F(SystemServiceTest, AnEntryWithoutValuesIsLoggedAndTheOthersAreDrawn) {
    LogCapture log;
    SystemService& s =
        Start({AbTestEntry(0, "First", {"a"}), AbTestEntry(1, "Empty", {}), AbTestEntry(1, "Third", {"c"})});
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "SystemService.InitializeAbTest(): Entry has no value. index=1 prefix=Empty"));
    EXPECT_EQ(s.ServiceRecord()->testGroupValues, (Names{"First_a", "Third_c"}));
    EXPECT_TRUE(s.ServiceRecord()->testGroupAssigned);
}

TEST_F(SystemServiceTest, EveryVariantCanBeDrawn) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    for (int i = 0; i < 300; ++i)
        s.InitializeAbTest(AbTestEntry(0, "T", {"a", "b", "c"}));
    std::map<std::string, int> counts;
    for (const std::string& v : s.ServiceRecord()->testGroupValues)
        ++counts[v];
    EXPECT_EQ(counts.size(), 3u);
    for (const char* v : {"T_a", "T_b", "T_c"})
        EXPECT_GT(counts[v], 60) << v;
}

// ---- Level events ----

TEST_F(SystemServiceTest, LevelEventsQueuedBeforeAnalyticsGoOutAfterTheUserProperties) {
    SystemService& s = Start();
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
    EXPECT_EQ(ParamText(*start, "total_play_time"), "100");

    for (int i = 0; i < 150; ++i)
        Time::AdvanceFrame(1.0f / 60.0f);
    AdvanceSeconds(2.5);
    LogCapture log;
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
    s.OnLevelStart(false);
    EXPECT_EQ(LastEvent("level_start"), nullptr);
    Time::AdvanceFrame(0.5f);
    AdvanceSeconds(1.0);
    LogCapture log;
    s.OnLevelFail();
    EXPECT_TRUE(log.Contains("LevelFail: t=1.000 avgFrameTime=1000.00"));
    const FakeAnalyticsSdk::Call* fail = LastEvent("ox_level_fail");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(ParamText(*fail, "level_time"), "1");
    EXPECT_EQ(LastEvent("level_end"), nullptr);

    const std::size_t calls = sdk_->calls.size();
    s.OnLevelEnd(false);
    EXPECT_EQ(sdk_->calls.size(), calls);
}

TEST_F(SystemServiceTest, ALevelEndedInItsFirstFrameStaysFinite) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    s.OnLevelStart();
    AdvanceSeconds(0.25);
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
    s.OnApplicationPause(true);
    AdvanceSeconds(30.0);
    s.OnApplicationPause(true);  // a second pause changes nothing
    AdvanceSeconds(5.0);
    s.OnApplicationPause(false);
    s.OnApplicationPause(false);  // nor does a second resume
    AdvanceSeconds(1.0);
    s.OnLevelEnd();
    EXPECT_DOUBLE_EQ(std::get<double>(LastEvent("level_end")->parameters[0].value), 3.0);
}

// ---- Play time ----

TEST_F(SystemServiceTest, PlayTimeGrowsByTheClampedFrameTimeAndNotDuringAds) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    Time::AdvanceFrame(0.25f);
    s.ManualUpdate(Time::deltaTime());
    EXPECT_NEAR(s.TotalPlayTime(), 0.25, 1e-6);
    Time::AdvanceFrame(10.0f);
    s.ManualUpdate(Time::deltaTime());
    EXPECT_NEAR(s.TotalPlayTime(), 0.25 + Time::maximumDeltaTime(), 1e-6);

    s.adStandIn.interstitialShows = true;
    App::Routines().Start(s.CoShowInterstitial());
    ASSERT_TRUE(s.AdPlaying());
    const double before = s.TotalPlayTime();
    Time::AdvanceFrame(0.25f);
    s.ManualUpdate(Time::deltaTime());
    EXPECT_EQ(s.TotalPlayTime(), before);
    // Play time is stored whenever the record is saved.
    s.SetEnableVibration(true);
    EXPECT_NE(PlayerPrefs::GetString(SystemService::kSaveDataKey)
                  .find("\"totalPlayTime\":" + fmt::format("{}", before)),
              std::string::npos);
}

// ---- Error forwarding ----

TEST_F(SystemServiceTest, AnExceptionIsSentWithItsTraceInAtMostEightParameters) {
    SystemService& s = StartWithStored(R"({"testGroupAssigned":true})");
    BringAnalyticsUp();
    (void)s;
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
    ASSERT_EQ(e->parameters.size(), 9u);
    EXPECT_EQ(ParamText(*e, "message"), "boom");
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(ParamText(*e, "trace" + std::to_string(i)),
                  fmt::format("at line{:02} of a rather long stack frame", i));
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
    std::thread([] { Log::Exception("worker", "trace"); }).join();
    EXPECT_EQ(LastEvent("ox_exception"), nullptr);
    Log::Exception("main", "");
    const FakeAnalyticsSdk::Call* e = LastEvent("ox_exception");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parameters.size(), 1u);
    service_.reset();
    Log::Exception("after", "");  // the listener is gone with the service
}

// ---- Vibration ----

TEST_F(SystemServiceTest, TheVibrationSwitchIsSavedAndObeyed) {
    SystemService& s = Start();
    s.VibrateStrong();
    EXPECT_EQ(s.strongVibrations(), 1);
    s.SetEnableVibration(false);
    s.VibrateStrong();
    s.VibrateWeak();
    EXPECT_EQ(s.strongVibrations(), 1);
    EXPECT_EQ(s.weakVibrations(), 0);
    SystemService& again = Start();
    EXPECT_FALSE(again.VibrationEnabled());
}

}  // namespace
