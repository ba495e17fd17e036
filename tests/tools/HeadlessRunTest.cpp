// The real binary, run headless as scripts and CI run it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult RunGame(const std::string& args) {
    std::string cmd = std::string(STROKEBLADE_BINARY) + " " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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

TEST(HeadlessRun, BadOptionsAreRefusedWithUsage) {
    RunResult r = RunGame("--frames lots");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage:"), std::string::npos);
}

}  // namespace
