// The service layer in the real binary: what a headless run reports to analytics, a run where every ad load
// fails, and a start with an unreadable service record. The runs draw no stroke, so no level is won and no
// reward screen waits for a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

using Json = nlohmann::ordered_json;

// exitCode stays -1 when the pipe cannot be opened and is also -1 when the child is ended by a
// signal, so a check for 0 catches both. output holds stdout and stderr mixed, in the order they
// reached the pipe.
struct RunResult {
    int exitCode = -1;
    std::string output;
};

// The environment text stands before the binary as a shell assignment, so it holds for this one
// command and leaves the test process and the later runs untouched. An empty string only adds a
// leading space, which the shell ignores.
RunResult RunGame(const std::string& environment, const std::string& args) {
    const std::string cmd = environment + " " + std::string(STROKEBLADE_BINARY) + " " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    size_t n;
    // The pipe is read to its end before pclose, because closing it while the game still writes
    // would lose output and could end the game with SIGPIPE. The count n is passed on since the
    // buffer has no terminator.
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked, and only
    // after a normal exit.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search in the test rather than as an exception.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Works on mixed text: lines that are not JSON are skipped, so the same helper serves the binary's
// console output and the analytics file.
std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        // With the last argument false a bad line gives a discarded value instead of throwing.
        Json j = Json::parse(line, nullptr, false);
        if (!j.is_discarded())
            lines.push_back(std::move(j));
    }
    return lines;
}

// The outcome of each finished level, from the binary's level lines.
std::vector<std::string> Outcomes(const std::string& output) {
    std::vector<std::string> outcomes;
    // A line counts as a finished level only when it has both keys; contains is false for anything
    // but an object, so a stray number or array is passed over.
    for (const Json& line : JsonLines(output))
        if (line.contains("index") && line.contains("outcome"))
            outcomes.push_back(line["outcome"].get<std::string>());
    return outcomes;
}

// The order of the conditions matters: operator[] on a const Json must not be used with a key that
// is absent, so contains guards each lookup.
bool HasNumber(const Json& event, const char* name) {
    return event.contains("parameters") && event["parameters"].contains(name) &&
           event["parameters"][name].is_number();
}

// The outcomes printed on the console are the reference here: the analytics file is read
// afterwards and must tell the same story, level by level.
TEST(ServicesRun, ThreeLevelsReachAnalyticsInOrderWithTheirParameters) {
    TempDir data;
    const RunResult r = RunGame("", "--headless --levels 3 --stroke none --data-dir " + data.str());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> outcomes = Outcomes(r.output);
    // Fatal, because outcomes is indexed up to 2 further down.
    ASSERT_EQ(outcomes.size(), 3u) << r.output;

    const std::vector<Json> lines = JsonLines(ReadFile(data.path() / "analytics_events.jsonl"));
    ASSERT_GE(lines.size(), 3u);
    // The user properties come first: the three drawn test groups, the first one empty.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lines[static_cast<size_t>(i)].contains("userProperty")) << lines[static_cast<size_t>(i)];
        EXPECT_EQ(lines[static_cast<size_t>(i)]["userProperty"], "test_group_" + std::to_string(i));
    }
    EXPECT_EQ(lines[0]["value"], "");
    // rfind with position 0 can match only at the start, so a result of 0 means the value begins
    // with the prefix.
    EXPECT_EQ(lines[1]["value"].get<std::string>().rfind("EquipOnGet_", 0), 0u);
    EXPECT_EQ(lines[2]["value"].get<std::string>().rfind("Instruction_", 0), 0u);

    // Then the events: one app open with its milliseconds, and per level a start and its end or failure.
    int appOpens = 0;
    // The pointers refer into lines, which must stay alive and unchanged while they are used.
    std::vector<const Json*> levelEvents;
    for (size_t i = 3; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i].contains("userProperty")) << "a user property after the first event";
        const std::string name = lines[i].value("event", "");
        if (name == "app_open") {
            ++appOpens;
            EXPECT_TRUE(HasNumber(lines[i], "arg"));
        } else if (name == "level_start" || name == "level_end" || name == "ox_level_fail") {
            levelEvents.push_back(&lines[i]);
        }
    }
    EXPECT_EQ(appOpens, 1);
    // Three levels with a start and a finish each make six; further level events after those are
    // accepted.
    ASSERT_GE(levelEvents.size(), 6u);
    // Below zero, so that a first play time of 0 still passes the strict comparison.
    double lastPlayTime = -1.0;
    for (size_t level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Level 0 takes events 0 and 1, level 1 takes 2 and 3. A missing or doubled event shifts
        // the later pairs and fails the name checks.
        const Json& start = *levelEvents[2 * level];
        const Json& end = *levelEvents[2 * level + 1];
        EXPECT_EQ(start["event"], "level_start");
        EXPECT_TRUE(HasNumber(start, "total_play_time"));
        // Whatever is not a win, a draw included, is expected as a failure event.
        EXPECT_EQ(end["event"], outcomes[level] == "win" ? "level_end" : "ox_level_fail");
        for (const char* p : {"level_time", "avg_frame_time", "total_play_time"})
            EXPECT_TRUE(HasNumber(end, p)) << p;
        const double playTime = end["parameters"]["total_play_time"].get<double>();
        EXPECT_GT(playTime, lastPlayTime);
        lastPlayTime = playTime;
    }
}

TEST(ServicesRun, WithEveryAdLoadFailingTheBackoffIsLoggedAndTheGameGoesOn) {
    TempDir data;
    const RunResult r =
        RunGame("STROKEBLADE_AD_FAIL=1", "--headless --levels 6 --stroke none --data-dir " + data.str());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Outcomes(r.output).size(), 6u) << r.output;
    const std::string log = ReadFile(data.path() / "strokeblade.log");
    EXPECT_NE(log.find("STROKEBLADE_AD_FAIL=1"), std::string::npos);
    // Each failure in a row doubles the delay before the next load, up to 64 s.
    const std::regex failed(R"((Interstitial|Rewarded) Load Failed: (\d+) t=(\d+))");
    int failures = 0;
    int longestRun = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), failed), end; it != end; ++it) {
        // The logged number is the count of failures in a row: 1 gives 2 s, 3 gives 8 s, 6 gives
        // 64 s, and 9 is cut to 6 and stays at 64 s.
        const int n = std::stoi((*it)[2].str());
        EXPECT_EQ(std::stoi((*it)[3].str()), 1 << std::min(n, 6)) << it->str();
        longestRun = std::max(longestRun, n);
        ++failures;
    }
    EXPECT_GE(failures, 3) << log;
    // Three failures alone could be three separate first ones; a logged count of 3 shows that the
    // streak really builds up.
    EXPECT_GE(longestRun, 3) << log;
    // No advertisement was ever shown, so none earned revenue.
    for (const Json& line : JsonLines(ReadFile(data.path() / "analytics_events.jsonl"))) {
        // User property lines have no event key; the empty default lets them pass through.
        if (line.value("event", "") == "ox_revenue") {
            EXPECT_NE(line["parameters"]["placement"], "interstitial");
        }
    }
}

TEST(ServicesRun, ACorruptServiceRecordIsLoggedReplacedAndTheGamePlays) {
    TempDir data;
    // The file itself is valid JSON and only the text stored under the key is broken, so the fault
    // lies in the record and not in the preferences around it.
    data.Write("prefs.json", R"({"Oxnar.HyperCasual.SystemService.SaveData": "{\"totalPlayTime\": oops"})");
    const RunResult r = RunGame("", "--headless --levels 1 --stroke none --data-dir " + data.str());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Outcomes(r.output).size(), 1u) << r.output;
    const std::string log = ReadFile(data.path() / "strokeblade.log");
    EXPECT_NE(log.find("the stored service record cannot be read"), std::string::npos) << log;

    const Json prefs = Json::parse(ReadFile(data.path() / "prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object());
    // The record is JSON stored as a string inside JSON, hence the second parse. A missing key
    // gives an empty string, which fails to parse and is caught by the next check.
    const Json record =
        Json::parse(prefs.value("Oxnar.HyperCasual.SystemService.SaveData", ""), nullptr, false);
    ASSERT_TRUE(record.is_object()) << prefs.dump();
    // None of these three fields was in the broken text, so their values must come from the record
    // that replaced it.
    EXPECT_TRUE(record["vibrationEnabled"].get<bool>());
    EXPECT_TRUE(record["testGroupAssigned"].get<bool>());
    EXPECT_FALSE(record["firstOpenTime"].get<std::string>().empty());
}

}  // namespace
