// The real binary, run headless as scripts and CI run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/Replay.h"
#include "platform/AtomicFile.h"
#include "platform/PlayerPrefs.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

using RunResult = BinaryRun;

// Starts the built game as a separate process and hands back its exit code and printed output,
// from which the tests judge it together with the files it leaves behind. The arguments are pasted
// behind the binary's path as command text, so paths in them must not contain spaces. Tests that
// need something in front of the binary, such as timeout or a TMPDIR setting, call RunBinary
// themselves. In these tests 0 means the run did its work, 1 that content did not load, and 2 that
// the options could not be used.
RunResult RunGame(const std::string& args) {
    return RunBinary(std::string(STROKEBLADE_BINARY) + " " + args);
}

TEST(HeadlessRun, RunsFramesAndExitsCleanly) {
    TempDir data;
    RunResult r = RunGame("--headless --frames 120 --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The log must land in the folder given with --data-dir, which shows that the option reached
    // the run.
    EXPECT_TRUE(std::filesystem::exists(data.path() / "strokeblade.log"));
}

TEST(HeadlessRun, CorruptPreferenceFileIsKeptAsideAndTheGameStarts) {
    TempDir data;
    // The unquoted word and the missing closing brace make this impossible to parse, although it
    // begins like a real preference file.
    data.Write("prefs.json", "{\"levelIndex\": 3, oops");
    RunResult r = RunGame("--headless --frames 60 --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    bool keptAside = false;
    for (const auto& e : std::filesystem::directory_iterator(data.path())) {
        std::string name = e.path().filename().string();
        // Accepts any name that starts with prefs.json except the file itself, so the test does
        // not depend on the exact suffix. A .bak file is left out because it would not show that
        // the corrupt file was kept.
        if (name != "prefs.json" && name.rfind("prefs.json", 0) == 0 &&
            name.find(".bak") == std::string::npos) {
            keptAside = true;
        }
    }
    EXPECT_TRUE(keptAside) << r.output;
}

// Lines of text that contain what.
size_t CountLines(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Counts occurrences, moving on one character after each hit, so a message printed twice on
    // one line counts as 2. Callers pass a long piece of a message and expect it once.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Nobody can fix content in a headless run: one line says what did not load and the run ends with exit 1,
// without waiting for a frame count or filling the log.
TEST(HeadlessRun, ALevelThatDoesNotLoadEndsTheRunWithOneLine) {
    TempDir data;
    TempDir assets;
    // The assets folder holds nothing but this scene, so the scene itself loads and both tables it
    // names are missing.
    assets.Write("Scenes/Main.json", R"({"name":"Main","children":[
      {"name":"Game","components":[{"type":"Main","defaultLevelTableName":"Gone","defaultEquipTableName":"Gone"}]}]})");
    // Waiting for a level that never comes would not end: the timeout says so with exit code 124.
    const std::string timeout = "timeout 60 " + std::string(STROKEBLADE_BINARY);
    RunResult r = RunBinary(timeout + " --headless --levels 1 --assets " + assets.str() + " --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("EquipTables/Gone"), std::string::npos) << r.output;
    EXPECT_EQ(CountLines(r.output, "Main: level 1: the level table LevelTables/Gone did not load"), 1u)
        << r.output;

    TempDir broken;
    // All other content stays as shipped, so the truncated Level02 written next is the only thing
    // that can stop the run.
    std::filesystem::copy(STROKEBLADE_SOURCE_DIR "/assets", broken.path(), std::filesystem::copy_options::recursive);
    broken.Write("Levels/Level02.json", "{\"name\": \"Level02\", \"components\": [");
    TempDir data2;
    // The stored index counts from 0 and the messages count from 1: levelIndex 1 is levelNames[1],
    // which the log calls level 2.
    data2.Write("prefs.json", R"({"levelIndex":1})");
    r = RunBinary(timeout + " --headless --levels 3 --stroke none --seed 1 --assets " + broken.str() +
                  " --data-dir " + data2.str());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string line = "Main: level 2: Levels/Level02.json, named by levelNames[1] of LevelTables/Default";
    EXPECT_EQ(CountLines(r.output, line), 1u) << r.output;
    EXPECT_EQ(CountLines(r.output, "Levels/Level02: parse error"), 1u) << r.output;
    // A message repeated on every frame would soon pass this size in bytes, even if its wording
    // differed from the lines counted above.
    EXPECT_LT(std::filesystem::file_size(data2.path() / "strokeblade.log"), 20000u);
}

// The JSON line of each finished level, in order.
std::vector<std::string> LevelLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // Relies on "index" being the first key of a level's line. If the last line has no newline,
    // end is npos: substr then takes the rest, and the next find starts at npos and ends the loop.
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
    // Same level count, stroke and seed as the first run but no --record, so equal lines also show
    // that recording does not change the duel. Each run has its own data folder, so the second
    // does not start from the first one's progress.
    RunResult b = RunGame("--headless --levels 2 --stroke chest --seed 7 --data-dir " + data2.str());
    ASSERT_EQ(a.exitCode, 0) << a.output;
    std::vector<std::string> linesA = LevelLines(a.output);
    ASSERT_EQ(linesA.size(), 2u) << a.output;
    EXPECT_EQ(linesA, LevelLines(b.output));
    std::vector<std::string> replays;
    for (const auto& e : std::filesystem::directory_iterator(records.path()))
        replays.push_back(e.path().string());
    // A directory is listed in no fixed order. Sorting by name must give the order of play,
    // because replays[i] is compared with linesA[i] below.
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
    // Another window size is not used (the recorded pointer lies in the recorded window), and the run says so.
    RunResult other = RunGame("--headless --window 960x540 --replay " + replays[0]);
    ASSERT_EQ(other.exitCode, 0) << other.output;
    EXPECT_EQ(LevelLines(other.output), std::vector<std::string>{linesA[0]});
    EXPECT_NE(other.output.find("plays in its recorded 540x960 window; --window 960x540 is not used"),
              std::string::npos)
        << other.output;
}

TEST(HeadlessRun, ASharedDuelCodeRepeatsTheDuelAndABadOneStartsTheGame) {
    TempDir data, records;
    // This window differs from the 540x960 of the replay test above, so the duel has to repeat at
    // another size too.
    RunResult a = RunGame("--headless --levels 1 --stroke head --window 390x844 --record " + records.str() +
                          " --data-dir " + data.str());
    ASSERT_EQ(a.exitCode, 0) << a.output;
    std::vector<std::string> lines = LevelLines(a.output);
    ASSERT_EQ(lines.size(), 1u) << a.output;
    // One level was recorded, so the first entry in the folder is its replay.
    std::string replay = std::filesystem::directory_iterator(records.path())->path().string();
    RunResult code = RunGame("--duel-code " + replay);
    ASSERT_EQ(code.exitCode, 0) << code.output;
    // The code is the first line of the output; without a newline, find returns npos and the whole
    // output is taken.
    std::string text = code.output.substr(0, code.output.find('\n'));
    RunResult played = RunGame("--headless --duel " + text);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_EQ(LevelLines(played.output), lines);
    // A code the game cannot read: the reason, then the game itself (with the player's progress).
    for (const std::string& bad :
         std::vector<std::string>{"AAAA", "not-a-code", text.substr(0, text.size() / 2)}) {
        // An unreadable code is not an error of the run: the game starts anyway and exits with 0
        // after its 30 frames. The third bad code is the first half of the good one, so a cut-off
        // link is covered as well.
        RunResult r = RunGame("--headless --frames 30 --duel " + bad + " --data-dir " + data.str());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("This duel link cannot be played (duel code: "), std::string::npos)
            << r.output;
    }
    // A good code with nowhere to play it ends the run as a replay file does.
    RunResult nowhere =
        RunBinary("TMPDIR=" + data.str() + "/missing " + STROKEBLADE_BINARY + " --headless --duel " + text);
    // Here the code is readable but TMPDIR names a folder that does not exist, so the run ends
    // with 2 instead of going on to the game.
    EXPECT_EQ(nowhere.exitCode, 2) << nowhere.output;
    EXPECT_NE(nowhere.output.find("strokeblade: --duel: no temporary folder"), std::string::npos)
        << nowhere.output;
}

TEST(HeadlessRun, ASecondInstanceOnTheDataFolderSaysSoAndSavesNothing) {
    TempDir data;
    PreferenceStore first;  // the instance that is already running
    // The test process itself plays the part of the running instance. The store stays open until
    // the test ends, so the folder is in use for the whole of the run below.
    ASSERT_TRUE(first.Open(data.str()));
    first.SetInt("levelIndex", 5);
    // The index has to be on disk before the run starts, since the other process can only read it
    // from the file.
    ASSERT_TRUE(first.Save());
    const std::optional<std::string> before = ReadFile(first.FilePath());
    RunResult r = RunGame("--headless --levels 1 --stroke chest --seed 3 --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("is in use by another instance of the game"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"index\":5"), std::string::npos) << "it plays the saved level\n" << r.output;
    // The run has finished a level by now, yet the file must hold the same bytes as before.
    EXPECT_EQ(ReadFile(first.FilePath()), before);
}

// Lines of output that start with the program's name: its own error lines.
std::vector<std::string> ErrorLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while ((pos = output.find("strokeblade: ", pos)) != std::string::npos) {
        // Only a match at the very start of the output or just after a newline counts, so the same
        // text in the middle of a log line is passed over.
        if (pos == 0 || output[pos - 1] == '\n')
            lines.push_back(output.substr(pos, output.find('\n', pos) - pos));
        pos += 1;
    }
    return lines;
}

TEST(HeadlessRun, UnusableOptionsEndWithOneLineAndExitCodeTwo) {
    TempDir dir;
    Replay replay;
    // One frame makes a replay that can be saved and read, so the TMPDIR cases below fail over the
    // folder and not over the file.
    replay.frames = {{1.0f / 60.0f, false, {0, 0}}};
    std::string error;
    const std::string replayFile = (dir.path() / "r.json").string();
    ASSERT_TRUE(replay.SaveFile(replayFile, error)) << error;
    // Each file is a complete replay apart from one field. index.json names levelIndex twice,
    // first 0 and then 1.5, and the message expected below shows that the later value is the one
    // judged. seed.json keeps levelIndex 0 and adds the seed 1.5.
    for (const auto& [name, field] : {std::pair{"index.json", R"("levelIndex":1.5)"}, {"seed.json", R"("seed":1.5)"}})
        dir.Write(name, std::string(R"({"version":1,"window":[540,960],"frames":[],"levelIndex":0,)") + field + "}");
    // A plain file, so that one case can point TMPDIR at something that exists but is not a
    // folder.
    dir.Write("afile", "x");
    const std::string dataDir = " --data-dir " + (dir.path() / "data").string();
    // Each case holds the whole command, with any TMPDIR setting in front, and a piece of the one
    // error line it must print. /proc is a folder that exists but in which none can be made, so it
    // reaches a different message from the two cases before it.
    const struct {
        std::string commandLine;
        const char* says;
    } cases[] = {
        {"TMPDIR=" + dir.str() + "/missing " + STROKEBLADE_BINARY + " --headless --replay " + replayFile,
         "no temporary folder"},
        {"TMPDIR=" + dir.str() + "/afile " + STROKEBLADE_BINARY + " --headless --replay " + replayFile,
         "no temporary folder"},
        {"TMPDIR=/proc " + std::string(STROKEBLADE_BINARY) + " --headless --replay " + replayFile,
         "cannot make a folder to play it in under /proc"},
        {std::string(STROKEBLADE_BINARY) + " --headless --replay " + (dir.path() / "index.json").string(),
         "field \"levelIndex\" must be a level index"},
        {std::string(STROKEBLADE_BINARY) + " --headless --replay " + (dir.path() / "seed.json").string(),
         "field \"seed\" must be a whole number"},
        {std::string(STROKEBLADE_BINARY) + " --headless --screenshot " + dir.str() + "/s.png" + dataDir,
         "--screenshot writes a rendered frame"},
        {std::string(STROKEBLADE_BINARY) + " --headless --frames 5 --data-dir ''",
         "--data-dir takes a folder, not an empty string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        RunResult r = RunBinary(c.commandLine);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        const std::vector<std::string> errors = ErrorLines(r.output);
        // Must stop the test when it fails, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u) << r.output;
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
}

// Without --seed every start draws its own numbers (fresh installs get their own A/B groups); with it a run
// repeats exactly.
TEST(HeadlessRun, RandomNumbersComeFromTheSystemUnlessASeedIsGiven) {
    auto seedOf = [](const RunResult& r) {
        const std::string marker = "seeded from the system's entropy with ";
        const size_t at = r.output.find(marker);
        // Takes the ten characters after the marker, enough to compare two runs, and nothing when
        // the run did not report a system seed.
        return at == std::string::npos ? std::string() : r.output.substr(at + marker.size(), 10);
    };
    // The A/B groups the first start drew, as stored in the service record.
    auto groupsOf = [](const TempDir& data) {
        PreferenceStore store;
        // Read only after the run has ended, when its record has been saved and the folder is free
        // again.
        store.Open(data.str());
        const std::string record = store.GetString("Oxnar.HyperCasual.SystemService.SaveData");
        const size_t at = record.find("\"testGroupValues\"");
        // Cuts from the key up to the closing bracket, which is left out, so that other fields of
        // the record do not affect the comparison.
        return at == std::string::npos ? std::string() : record.substr(at, record.find(']', at) - at);
    };
    // Four separate folders make every run a fresh install; in a shared one the second run could
    // read back the groups stored by the first.
    TempDir a, b, c, d;
    const RunResult ra = RunGame("--headless --frames 5 --data-dir " + a.str());
    const RunResult rb = RunGame("--headless --frames 5 --data-dir " + b.str());
    ASSERT_EQ(ra.exitCode, 0) << ra.output;
    ASSERT_FALSE(seedOf(ra).empty()) << ra.output;
    EXPECT_NE(seedOf(ra), seedOf(rb));
    const RunResult rc = RunGame("--headless --frames 5 --seed 5 --data-dir " + c.str());
    const RunResult rd = RunGame("--headless --frames 5 --seed 5 --data-dir " + d.str());
    EXPECT_TRUE(seedOf(rc).empty()) << rc.output;
    // Without this, two runs that stored no groups would compare as equal and pass.
    ASSERT_FALSE(groupsOf(c).empty());
    EXPECT_EQ(groupsOf(c), groupsOf(d));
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
    // Only the number of finished levels is checked, not the text of the line, because another
    // frame length may change the figures of the duel.
    EXPECT_EQ(LevelLines(replayed.output).size(), 1u) << replayed.output;

    // One value that is no number, one below the lower limit of 10 and one above the upper limit
    // of 1000.
    for (const char* junk : {"fast", "0", "5000"}) {
        RunResult bad = RunGame(std::string("--headless --frame-rate ") + junk);
        EXPECT_EQ(bad.exitCode, 2) << junk;
        // rfind from position 0 matches only at the start, so the error must be the first thing
        // printed, with its newline right after the quoted value.
        EXPECT_EQ(bad.output.rfind(std::string("strokeblade: --frame-rate takes frames per second from 10 to "
                                               "1000, not '") + junk + "'\n",
                                   0),
                  0u)
            << bad.output;
    }
}

}  // namespace
