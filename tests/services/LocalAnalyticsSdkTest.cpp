// The local analytics stand-in: its dependency check and the JSON lines it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "support/TempDir.h"

namespace {

using Status = IAnalyticsSdk::DependencyStatus;

// Reads one JSON value per line. A missing file gives an empty list; a line that does not parse
// fails the test and is left out, so later lines move up by one index.
std::vector<Json> ReadLines(const std::string& path) {
    std::vector<Json> lines;
    std::istringstream in(ReadFile(path).value_or(""));
    std::string line;
    std::string error;
    while (std::getline(in, line)) {
        auto j = ParseJson(line, error);
        EXPECT_TRUE(j.has_value()) << line;
        if (j)
            lines.push_back(*j);
    }
    return lines;
}

TEST(LocalAnalyticsSdkTest, TheCheckCompletesOnAPollOfTheCallingThread) {
    TempDir dir;
    // The "sub" folder does not exist yet, so an Available result also shows that the SDK creates
    // the folders its file needs.
    LocalAnalyticsSdk sdk((dir.path() / "sub" / "events.jsonl").string());
    std::vector<Status> seen;
    sdk.CheckDependenciesAsync([&](Status s) { seen.push_back(s); });
    EXPECT_TRUE(seen.empty());
    // Waits for the background result and delivers it on this thread. Until then the list stays
    // empty, even if the check has already finished.
    sdk.WaitForCheck();
    EXPECT_EQ(seen, (std::vector<Status>{Status::Available}));
    // The callback was used up by the wait, so another poll must not report a second time.
    sdk.Poll();
    EXPECT_EQ(seen.size(), 1u);
}

TEST(LocalAnalyticsSdkTest, AFileThatCannotBeOpenedFailsTheCheck) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "events.jsonl");  // a folder in the file's place
    LocalAnalyticsSdk sdk((dir.path() / "events.jsonl").string());
    std::vector<Status> seen;
    sdk.CheckDependenciesAsync([&](Status s) { seen.push_back(s); });
    sdk.WaitForCheck();
    ASSERT_EQ(seen.size(), 1u);
    // The exact failure status is left open; callers need to tell just Available from the rest.
    EXPECT_NE(seen[0], Status::Available);
}

// A full disk (/dev/full in the file's place) fails every append; once there is room again the held events
// are written, in order, before the next one.
TEST(LocalAnalyticsSdkTest, AFailedAppendIsLoggedOnceAndTheEventsFollowAtTheNextOne) {
    TempDir dir;
    const std::string path = (dir.path() / "events.jsonl").string();
    std::filesystem::create_symlink("/dev/full", path);
    LogCapture log;
    LocalAnalyticsSdk sdk(path);
    sdk.LogEvent("first");
    sdk.LogEvent("second");
    // Both appends fail, but the second belongs to the same run of failures and adds no further
    // error line.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot append to " + path + " (No space left on device)"));
    // Removing the path deletes the symbolic link and not the device behind it, so the next append
    // creates an ordinary file.
    std::filesystem::remove(path);
    sdk.LogEvent("third");
    // The three lines are "first" and "second", held in memory since they failed, and "third"
    // itself, which joins the queue behind them.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "appending to " + path + " works again; 3 held line(s) written"));
    std::vector<std::string> names;
    for (const Json& line : ReadLines(path))
        names.push_back(line.value("event", ""));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(LocalAnalyticsSdkTest, EventsAndUserPropertiesBecomeTypedJsonLinesInOrder) {
    TempDir dir;
    const std::string path = (dir.path() / "events.jsonl").string();
    {
        // The inner scope closes the SDK before the file is read, which ends the first run and
        // lets the second one below open the same path.
        LocalAnalyticsSdk sdk(path);
        sdk.SetUserProperty("test_group_1", "EquipOnGet_on");
        sdk.LogEvent("level_end",
                     {{"level_time", 2.5}, {"arg", std::int64_t{42}}, {"message", std::string("a\"b")}});
        sdk.LogEvent("ox_store_review");
    }
    const std::vector<Json> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["userProperty"], "test_group_1");
    EXPECT_EQ(lines[0]["value"], "EquipOnGet_on");
    EXPECT_EQ(lines[1]["event"], "level_end");
    // The number types must survive in the file: 2.5 is stored as a float and 42 as an integer,
    // not as text or as 42.0.
    EXPECT_TRUE(lines[1]["parameters"]["level_time"].is_number_float());
    EXPECT_EQ(lines[1]["parameters"]["level_time"], 2.5);
    EXPECT_TRUE(lines[1]["parameters"]["arg"].is_number_integer());
    EXPECT_EQ(lines[1]["parameters"]["arg"], 42);
    // The quote inside the message has to be escaped when written, or the line would not parse at
    // all.
    EXPECT_EQ(lines[1]["parameters"]["message"], "a\"b");
    EXPECT_EQ(lines[2]["event"], "ox_store_review");
    EXPECT_TRUE(lines[2]["parameters"].empty());
    EXPECT_TRUE(lines[2]["time"].is_number());

    // A later run appends to the same file.
    LocalAnalyticsSdk again(path);
    again.LogEvent("app_open");
    // Three lines from the first run and one from this one. The SDK is still open here, so an
    // event has to reach the file before LogEvent returns.
    EXPECT_EQ(ReadLines(path).size(), 4u);
}

}  // namespace
