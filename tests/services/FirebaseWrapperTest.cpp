// The analytics wrapper: the event queue and its order, the China and failure paths, parameter conversion,
// and the configuration table with its cache file.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeAnalyticsSdk.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "services/FileWriter.h"
#include "services/FirebaseWrapper.h"
#include "support/TempDir.h"

using Oxnar::FirebaseWrapper;
using Param = FirebaseWrapper::Param;
using Status = IAnalyticsSdk::DependencyStatus;
using Names = std::vector<std::string>;

namespace {

// Builds wrappers on a cache file in the test's own folder. The wrapper uses the writer by
// reference and is declared after it, so it is destroyed first.
class FirebaseWrapperTest : public ::testing::Test {
protected:
    std::string CachePath() const { return (dir_.path() / FirebaseWrapper::kCacheFileName).string(); }
    // Calling this again acts as a restart on the same cache path. The previous wrapper and its
    // fake SDK are destroyed, so references and sdk_ values taken earlier must not be used
    // afterwards.
    FirebaseWrapper& Make() {
        auto sdk = std::make_unique<FakeAnalyticsSdk>();
        sdk_ = sdk.get();
        // The wrapper takes ownership of the fake, so sdk_ is a plain pointer for looking inside
        // it and is valid as long as this wrapper lives.
        wrapper_ = std::make_unique<FirebaseWrapper>(writer_, CachePath(), std::move(sdk));
        return *wrapper_;
    }
    FirebaseWrapper& MakeWithCache(const std::string& text) {
        // The file must exist before the wrapper is built, because the constructor is what reads
        // the cache.
        dir_.Write(FirebaseWrapper::kCacheFileName, text);
        return Make();
    }

    TempDir dir_;
    Oxnar::FileWriter writer_;
    FakeAnalyticsSdk* sdk_ = nullptr;
    std::unique_ptr<FirebaseWrapper> wrapper_;
};

TEST_F(FirebaseWrapperTest, EventsQueuedBeforeReadyAreSentInOrderRightAfterTheUserProperties) {
    FirebaseWrapper& w = Make();
    EXPECT_TRUE(w.AnalyticsInitializing());
    w.AddEvent(FirebaseWrapper::EventType::LevelStart, {Param("total_play_time", 1.5)});
    w.Initialize(false, false);
    w.AddEvent("ox_level_fail");
    w.SetUserProperty({{"test_group_0", ""}, {"test_group_1", "EquipOnGet_on"}});
    EXPECT_TRUE(sdk_->calls.empty());
    // The three are level_start, app_open, which Initialize adds, and ox_level_fail. The two user
    // properties are held apart and not counted.
    EXPECT_EQ(w.QueuedEventCount(), 3u);

    sdk_->FinishCheck(Status::Available);

    // The level_start event comes before app_open because it was added before Initialize.
    // Properties go first so that they are set when the first event is sent.
    EXPECT_EQ(sdk_->Names(), (Names{"property:test_group_0=", "property:test_group_1=EquipOnGet_on",
                                    "event:level_start", "event:app_open", "event:ox_level_fail"}));
    EXPECT_TRUE(w.AnalyticsReady());
    EXPECT_FALSE(w.AnalyticsInitializing());
    EXPECT_EQ(w.QueuedEventCount(), 0u);
    EXPECT_EQ(ParamText(sdk_->calls[2], "total_play_time"), "1.5");

    // Once ready, an event goes out in the call that adds it; the properties are not sent again.
    w.AddErrorEvent("bad");
    // Two properties and three events make five calls, so the error event is the sixth, at index
    // 5. A second sending of the properties would make it eight.
    ASSERT_EQ(sdk_->calls.size(), 6u);
    EXPECT_EQ(sdk_->calls[5].name, "ox_error");
    EXPECT_EQ(ParamText(sdk_->calls[5], "arg"), "bad");
}

TEST_F(FirebaseWrapperTest, ReadyAnalyticsHoldsEventsUntilUserPropertiesAreGiven) {
    FirebaseWrapper& w = Make();
    w.Initialize(true, false);
    EXPECT_TRUE(w.FetchForced());
    sdk_->FinishCheck(Status::Available);
    // The check has succeeded, but events are held until the user properties are known as well.
    // The two conditions may be met in either order; the test above has them the other way round.
    w.AddEvent("ox_gdpr_accept");
    EXPECT_TRUE(sdk_->calls.empty());
    // An empty set still counts as given. It sends no property but releases the queue.
    w.SetUserProperty({});
    EXPECT_EQ(sdk_->Names(), (Names{"event:app_open", "event:ox_gdpr_accept"}));
}

TEST_F(FirebaseWrapperTest, AppOpenCarriesMillisecondsSinceStart) {
    FirebaseWrapper& w = Make();
    // The clock is read on both sides of Initialize, so the value sent must lie between the two
    // readings. The 1 ms margins below allow for rounding to whole milliseconds.
    const double before = Time::realtimeSinceStartup() * 1000.0;
    w.Initialize(false, false);
    const double after = Time::realtimeSinceStartup() * 1000.0;
    w.SetUserProperty({});
    // The event is sent only here, after the second reading, so a time taken at sending and not at
    // Initialize could exceed the upper bound.
    sdk_->FinishCheck(Status::Available);
    ASSERT_EQ(sdk_->calls.size(), 1u);
    ASSERT_EQ(sdk_->calls[0].parameters.size(), 1u);
    const auto& arg = sdk_->calls[0].parameters[0];
    EXPECT_EQ(arg.name, "arg");
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(arg.value));
    const auto ms = std::get<std::int64_t>(arg.value);
    EXPECT_GE(ms, static_cast<std::int64_t>(before) - 1);
    EXPECT_LE(ms, static_cast<std::int64_t>(after) + 1);
}

TEST_F(FirebaseWrapperTest, InChinaNothingReachesTheSdk) {
    FirebaseWrapper& w = Make();
    LogCapture log;
    w.Initialize(false, true);
    w.SetUserProperty({{"test_group_0", ""}});
    w.AddEvent("ox_store_review");
    w.ManualUpdate();

    // The second argument of Initialize skips the dependency check altogether, and events are
    // discarded rather than held. The configuration counts as ready, so code waiting for it can go
    // on.
    EXPECT_EQ(sdk_->checksStarted, 0);
    EXPECT_TRUE(sdk_->calls.empty());
    EXPECT_EQ(w.QueuedEventCount(), 0u);
    EXPECT_FALSE(w.AnalyticsInitializing());
    EXPECT_FALSE(w.AnalyticsReady());
    EXPECT_TRUE(w.RemoteConfigReady());
    EXPECT_TRUE(log.Contains("IsInChina() == true. skip all."));
}

TEST_F(FirebaseWrapperTest, AFailedCheckKeepsEarlierEventsQueuedAndDropsLaterOnes) {
    FirebaseWrapper& w = Make();
    w.AddEvent("early");
    w.Initialize(false, false);
    w.SetUserProperty({});
    // The capture starts after Initialize, so the one error counted below comes from the failed
    // check.
    LogCapture log;
    sdk_->FinishCheck(Status::UnavailableMissing);
    w.AddEvent("late");

    EXPECT_TRUE(sdk_->calls.empty());
    // The failure does not empty the queue, it stops new events from joining it, which is why
    // "late" is not counted.
    EXPECT_EQ(w.QueuedEventCount(), 2u);  // "early" and the app-open event
    EXPECT_FALSE(w.AnalyticsInitializing());
    EXPECT_FALSE(w.AnalyticsReady());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UnavailableMissing"));
}

TEST_F(FirebaseWrapperTest, ACheckThatCannotStartIsLoggedAndTurnsAnalyticsOff) {
    FirebaseWrapper& w = Make();
    sdk_->throwOnCheck = true;
    LogCapture log;
    // The exception thrown by the SDK must be caught inside Initialize. It is logged with its
    // text, and the queue stays empty, without even the app_open event.
    w.Initialize(false, false);
    w.AddEvent("dropped");
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "check cannot start"));
    EXPECT_FALSE(w.AnalyticsInitializing());
    EXPECT_EQ(w.QueuedEventCount(), 0u);
}

TEST_F(FirebaseWrapperTest, StringValuesAreFittedToNinetyNineUnits) {
    struct Case {
        std::string value;
        std::string sent;
    };
    // The limit counts UTF-16 units, not bytes: 99 of these letters take 198 bytes and are still
    // within it.
    const std::string e = "\xC3\xA9";             // one UTF-16 unit in two bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // two UTF-16 units in four bytes
    const std::vector<Case> cases{
        {std::string(150, 'x'), std::string(99, 'x')},
        {std::string(99, 'y'), std::string(99, 'y')},
        {std::string(98, 'z') + clef, std::string(98, 'z')},  // a pair is not split
        {[&] {
             std::string s;
             for (int i = 0; i < 120; ++i)
                 s += e;
             return s;
         }(),
         [&] {
             std::string s;
             for (int i = 0; i < 99; ++i)
                 s += e;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        Param p("message", c.value);
        EXPECT_EQ(p.stringValue, c.sent) << c.value.size();
        EXPECT_EQ(p.valueType, Param::ValueType::String);
    }
    // A null C string becomes an empty value. The next line shows that a zero byte inside a
    // std::string does not end the text.
    EXPECT_EQ(Param("message", static_cast<const char*>(nullptr)).stringValue, "");
    EXPECT_EQ(Param("message", std::string("a\0b", 3)).stringValue, std::string("a\0b", 3));
    EXPECT_EQ(Param(Param::Type::LevelName, std::string(150, 'n')).stringValue.size(), 99u);
}

TEST_F(FirebaseWrapperTest, ParametersTakeThePredefinedOrOwnNamesAndTheirValueType) {
    FirebaseWrapper& w = Make();
    w.SetUserProperty({});
    // Starting analytics directly skips Initialize, so no app_open event is queued and the
    // level_end event is the single call recorded.
    w.StartAnalytics();
    w.AddEvent(FirebaseWrapper::EventType::LevelEnd,
               {Param(Param::Type::LevelName, "Duel"), Param(Param::Type::Index, 3), Param("revenue", 0.25),
                Param("count", std::int64_t{1} << 40), Param("", 1)});
    w.AddEvent("");  // a custom event without a name is not sent
    ASSERT_EQ(sdk_->calls.size(), 1u);
    const auto& call = sdk_->calls[0];
    EXPECT_EQ(call.name, "level_end");
    ASSERT_EQ(call.parameters.size(), 4u);  // the nameless parameter is left out
    EXPECT_EQ(call.parameters[0].name, "level_name");
    EXPECT_EQ(std::get<std::string>(call.parameters[0].value), "Duel");
    EXPECT_EQ(call.parameters[1].name, "index");
    EXPECT_EQ(std::get<std::int64_t>(call.parameters[1].value), 3);
    EXPECT_EQ(std::get<double>(call.parameters[2].value), 0.25);
    // 2 to the power of 40 does not fit in 32 bits, so this fails if the value is narrowed on the
    // way.
    EXPECT_EQ(std::get<std::int64_t>(call.parameters[3].value), std::int64_t{1} << 40);
}

TEST_F(FirebaseWrapperTest, ConfigGettersReadTheTableTheCacheHolds) {
    FirebaseWrapper& w = MakeWithCache(R"({"overrideEnabled":false,"items":[
        {"key":"n12","stringValue":"12"},{"key":"neg","stringValue":"-3"},{"key":"frac","stringValue":"1.5"},
        {"key":"T","stringValue":"TRUE"},{"key":"F","stringValue":"False"},{"key":"yes","stringValue":"yes"},
        {"key":"big","stringValue":"4294967297"},{"key":"s","stringValue":"text"}]})");
    EXPECT_TRUE(w.RemoteConfigReady());
    EXPECT_FALSE(w.RemoteConfigInitializing());

    EXPECT_EQ(w.GetConfigInt("n12", 5), 12);
    // A key that is present but not readable as a non-negative whole number gives 0. The default
    // of 5 is for a missing key, as three lines below with "missing".
    EXPECT_EQ(w.GetConfigInt("neg", 5), 0);
    EXPECT_EQ(w.GetConfigInt("frac", 5), 0);
    EXPECT_EQ(w.GetConfigInt("missing", 5), 5);
    // 4294967297 is 2^32 + 1, and its low 32 bits are 1.
    EXPECT_EQ(w.GetConfigInt("big", 5), 1);  // narrowed to 32 bits
    EXPECT_EQ(w.GetConfigFloat("n12", 2.0f), 12.0f);
    // The float getter accepts the same whole numbers as the integer one, so "1.5" gives 0 and not
    // 1.5.
    EXPECT_EQ(w.GetConfigFloat("frac", 2.0f), 0.0f);
    EXPECT_EQ(w.GetConfigFloat("missing", 2.0f), 2.0f);
    EXPECT_TRUE(w.GetConfigBool("T", false));
    EXPECT_FALSE(w.GetConfigBool("F", true));
    // A bool differs from the numbers here: a text that is neither true nor false, in any case
    // shown, falls back to the default, so "yes" follows whatever the caller passes.
    EXPECT_TRUE(w.GetConfigBool("yes", true));
    EXPECT_FALSE(w.GetConfigBool("yes", false));
    EXPECT_EQ(w.GetConfigString("s", "d"), "text");
    EXPECT_EQ(w.GetConfigString("missing", "d"), "d");
}

TEST_F(FirebaseWrapperTest, LoadingTheCacheDumpsTheTableWithLongValuesCut) {
    // The capture must exist before the wrapper, since the dump is written while the constructor
    // loads the cache.
    LogCapture log;
    MakeWithCache(R"({"overrideEnabled":false,"items":[{"key":"a","stringValue":"1"},
        {"key":"long","stringValue":")" +
                  std::string(40, 'v') + R"("}]})");
    EXPECT_TRUE(log.Contains("\ta = 1\n"));
    EXPECT_TRUE(log.Contains("\tlong = " + std::string(32, 'v') + "...\n"));
    // The value of 40 letters is cut to 32 plus dots. A run of 33 anywhere in the log would mean
    // that the full value was also written.
    EXPECT_FALSE(log.Contains(std::string(33, 'v')));
}

TEST_F(FirebaseWrapperTest, AMissingOrBrokenCacheGivesNoTable) {
    {
        LogCapture log;
        FirebaseWrapper& w = Make();
        // A missing file is normal at a first start and gives a warning, while the unreadable
        // files below are logged as exceptions.
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
        EXPECT_FALSE(w.RemoteConfigReady());
        EXPECT_TRUE(w.RemoteConfigInitializing());
    }
    // The texts fail at different depths: invalid JSON, valid JSON that is not an object, and an
    // object whose key is a number and not a string.
    for (const char* text : {"{not json", "[1,2]", R"({"items":[{"key":5}]})"}) {
        LogCapture log;
        FirebaseWrapper& w = MakeWithCache(text);
        EXPECT_EQ(log.Count(LogLevel::Exception), 1u) << text;
        EXPECT_FALSE(w.RemoteConfigReady()) << text;
        EXPECT_EQ(w.GetConfigString("key", "d"), "d");
    }
}

TEST_F(FirebaseWrapperTest, SaveCacheWritesIndentedJsonThatTheNextStartReads) {
    FirebaseWrapper& w =
        MakeWithCache(R"({"items":[{"key":"b","stringValue":"2"},{"key":"a","stringValue":"1"}]})");
    // The old file is removed so that what is read below can only come from SaveCache.
    std::filesystem::remove(CachePath());
    w.SaveCache();
    // The save goes through the asynchronous writer, so the file may not be there until the queue
    // has been waited for.
    writer_.WaitAll();
    const std::string text = ReadFile(CachePath()).value_or("");
    EXPECT_EQ(text.find("{\n    \"overrideEnabled\": false,\n    \"items\": ["), 0u) << text;
    EXPECT_LT(text.find("\"key\""), text.find("\"stringValue\""));

    // From here on w refers to a destroyed wrapper, since Make replaced it, and only again may be
    // used.
    FirebaseWrapper& again = Make();
    EXPECT_EQ(again.GetConfigInt("a"), 1);
    EXPECT_EQ(again.GetConfigInt("b"), 2);

    again.DeleteCache();
    EXPECT_FALSE(std::filesystem::exists(CachePath()));
    LogCapture log;
    again.DeleteCache();  // nothing to delete is not an error
    EXPECT_EQ(log.Count(LogLevel::Exception), 0u);
}

TEST_F(FirebaseWrapperTest, AFailedCacheWriteIsLoggedAndTheTableStays) {
    FirebaseWrapper& w = MakeWithCache(R"({"items":[{"key":"a","stringValue":"1"}]})");
    std::filesystem::remove(CachePath());
    // The table was loaded before the folder took the file's place, so loading works and the later
    // rename onto that path fails.
    std::filesystem::create_directories(CachePath());  // a folder in the file's place
    LogCapture log;
    w.SaveCache();
    writer_.WaitAll();
    EXPECT_EQ(log.Count(LogLevel::Exception), 1u);
    EXPECT_EQ(w.GetConfigInt("a"), 1);
}

TEST(FirebaseWrapperPathTest, TheDefaultCacheIsInThePersistentDataFolder) {
    TempDir data;
    Application::SetPersistentDataPath(data.str());
    EXPECT_EQ(FirebaseWrapper::MakeDefaultCachePath(),
              (data.path() / "oxnar_firebase_manager_cache.json").string());
    Oxnar::FileWriter writer;
    // An empty path argument selects the default path, which is derived from the persistent data
    // folder set above.
    FirebaseWrapper w(writer, "", std::make_unique<FakeAnalyticsSdk>());
    EXPECT_EQ(w.RemoteConfigCachePath(), FirebaseWrapper::MakeDefaultCachePath());
    data.Write("oxnar_firebase_manager_cache.json", "{}");
    FirebaseWrapper::DeleteCacheDefaultPath();
    EXPECT_FALSE(std::filesystem::exists(data.path() / "oxnar_firebase_manager_cache.json"));
    // The data path is global state, so it is cleared for the tests that follow.
    Application::SetPersistentDataPath("");
}

}  // namespace
