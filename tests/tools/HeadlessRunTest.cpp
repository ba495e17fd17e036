// The real binary, run headless as scripts and CI run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

using RunResult = BinaryRun;

RunResult RunGame(const std::string& args) {
    return RunBinary(std::string(STROKEBLADE_BINARY) + " " + args);
}

TEST(HeadlessRun, RunsFramesAndExitsCleanly) {
    TempDir data;
    RunResult r = RunGame("--headless --frames 120 --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(data.path() / "strokeblade.log"));
}

TEST(HeadlessRun, CorruptPreferenceFileIsKeptAsideAndTheGameStarts) {
    TempDir data;
    data.Write("prefs.json", "{\"levelIndex\": 3, oops");
    RunResult r = RunGame("--headless --frames 60 --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    bool keptAside = false;
    for (const auto& e : std::filesystem::directory_iterator(data.path())) {
        std::string name = e.path().filename().string();
        if (name != "prefs.json" && name.rfind("prefs.json", 0) == 0 &&
            name.find(".bak") == std::string::npos) {
            keptAside = true;
        }
    }
    EXPECT_TRUE(keptAside) << r.output;
}

TEST(HeadlessRun, MissingContentIsLoggedAndTheLoopKeepsRunning) {
    TempDir data;
    TempDir assets;
    assets.Write("Scenes/Main.json", R"({"name":"Main","children":[
      {"name":"Game","components":[{"type":"Main","defaultLevelTableName":"Gone","defaultEquipTableName":"Gone"}]}]})");
    RunResult r = RunGame("--headless --frames 120 --assets " + assets.str() + " --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("LevelTables/Gone"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("EquipTables/Gone"), std::string::npos) << r.output;
}

// The JSON line of each finished level, in order.
std::vector<std::string> LevelLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while ((pos = output.find("{\"index\"", pos)) != std::string::npos) {
        size_t end = output.find('\n', pos);
        lines.push_back(output.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

TEST(HeadlessRun, SameStrokeSameOutputAndAReplayRepeatsTheDuel) {
    TempDir data1, data2, records;
    std::string args = "--headless --levels 2 --stroke chest --seed 7 --record " + records.str();
    RunResult a = RunGame(args + " --data-dir " + data1.str());
    RunResult b = RunGame("--headless --levels 2 --stroke chest --seed 7 --data-dir " + data2.str());
    ASSERT_EQ(a.exitCode, 0) << a.output;
    std::vector<std::string> linesA = LevelLines(a.output);
    ASSERT_EQ(linesA.size(), 2u) << a.output;
    EXPECT_EQ(linesA, LevelLines(b.output));
    std::vector<std::string> replays;
    for (const auto& e : std::filesystem::directory_iterator(records.path()))
        replays.push_back(e.path().string());
    std::sort(replays.begin(), replays.end());
    ASSERT_EQ(replays.size(), 2u);
    for (size_t i = 0; i < replays.size(); ++i) {
        RunResult r = RunGame("--headless --replay " + replays[i]);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::vector<std::string> replayed = LevelLines(r.output);
        ASSERT_EQ(replayed.size(), 1u) << r.output;
        // The level line names the level index played; the rest must match the recorded run.
        EXPECT_EQ(replayed[0], linesA[i]);
    }
}

TEST(HeadlessRun, BadOptionsAreRefusedWithUsage) {
    RunResult r = RunGame("--frames lots");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
}

TEST(HeadlessRun, FrameRateSetsTheFrameLengthAndJunkIsRefusedWithOneLine) {
    TempDir data, records;
    RunResult r = RunGame("--headless --levels 1 --stroke chest --frame-rate 120 --record " + records.str() +
                          " --data-dir " + data.str());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(LevelLines(r.output).size(), 1u) << r.output;
    std::vector<std::string> replays;
    for (const auto& e : std::filesystem::directory_iterator(records.path()))
        replays.push_back(e.path().string());
    ASSERT_EQ(replays.size(), 1u);
    // Recorded at 120 Hz, played back at 30: the same level plays to its end.
    RunResult replayed = RunGame("--headless --replay " + replays[0] + " --frame-rate 30");
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(LevelLines(replayed.output).size(), 1u) << replayed.output;

    for (const char* junk : {"fast", "0", "5000"}) {
        RunResult bad = RunGame(std::string("--headless --frame-rate ") + junk);
        EXPECT_EQ(bad.exitCode, 2) << junk;
        EXPECT_EQ(bad.output.rfind(std::string("strokeblade: --frame-rate takes frames per second from 10 to "
                                               "1000, not '") + junk + "'\n",
                                   0),
                  0u)
            << bad.output;
    }
}

}  // namespace
