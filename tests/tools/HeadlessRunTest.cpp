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

TEST(HeadlessRun, ASharedDuelCodeRepeatsTheDuelAndABadOneStartsTheGame) {
    TempDir data, records;
    RunResult a = RunGame("--headless --levels 1 --stroke head --window 390x844 --record " + records.str() +
                          " --data-dir " + data.str());
    ASSERT_EQ(a.exitCode, 0) << a.output;
    std::vector<std::string> lines = LevelLines(a.output);
    ASSERT_EQ(lines.size(), 1u) << a.output;
    std::string replay = std::filesystem::directory_iterator(records.path())->path().string();
    RunResult code = RunGame("--duel-code " + replay);
    ASSERT_EQ(code.exitCode, 0) << code.output;
    std::string text = code.output.substr(0, code.output.find('\n'));
    RunResult played = RunGame("--headless --duel " + text);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_EQ(LevelLines(played.output), lines);
    // A code the game cannot read: the reason, then the game itself (with the player's progress).
    for (const std::string& bad :
         std::vector<std::string>{"AAAA", "not-a-code", text.substr(0, text.size() / 2)}) {
        RunResult r = RunGame("--headless --frames 30 --duel " + bad + " --data-dir " + data.str());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("This duel link cannot be played (duel code: "), std::string::npos)
            << r.output;
    }
}

TEST(HeadlessRun, BadOptionsAreRefusedWithUsage) {
    RunResult r = RunGame("--frames lots");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
}

}  // namespace
