// strokeblade-tune: builds a level headless with the main scene's fighter settings, drives the hero's sword
// goal along scripted and random paths, and prints the figures that decide the tuning, one JSON line each.
// The "tracking" line holds the sword's tracking in time over the scripted paths (mean and max distance of
// the control point from its goal at each fixed step while the goal moves) beside their shape error, each
// with its goal and PASS or FAIL; --tracking-only measures the scripted paths alone.
#include <cstdio>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/ArgumentParser.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "tuning/TuningReport.h"

namespace {


constexpr const char* kUsage =
    "usage: strokeblade-tune [--assets DIR] [--level Levels/NAME] [--scene Scenes/NAME] "
    "[--player-settings FILE] [--goal-speed V] [--random-paths N] [--seed S] [--tracking-only]\n";

}  // namespace

int main(int argc, char** argv) {
    DuelHarness::Options options;
    int randomPaths = 1000;
    unsigned seed = 1;
    bool trackingOnly = false;
    std::string assets;
    std::string playerSettingsPath;
    ArgumentParser parser;
    parser.Text({"--assets"}, "a folder", assets)
        .Text({"--level"}, "a level resource", options.level)
        .Text({"--scene"}, "a scene resource", options.scene)
        .Text({"--player-settings"}, "a file", playerSettingsPath)
        .Number({"--goal-speed"}, 0.0, 1e6, options.goalSpeedOverride)
        .Integer({"--random-paths"}, 0, 100000000, randomPaths)
        .Integer({"--seed"}, 0, 4294967295LL, seed)
        .Flag({"--tracking-only"}, trackingOnly);
    if (!parser.Parse(argc, argv)) {
        fmt::print(stderr, "{}", kUsage);
        return 2;
    }
    if (!assets.empty())
        Resources::SetRoot(assets);
    if (!playerSettingsPath.empty()) {
        std::optional<std::string> text = ReadFile(playerSettingsPath);
        if (!text) {
            fmt::print(stderr, "cannot read {}\n", playerSettingsPath);
            return 2;
        }
        options.playerSettingsOverride = std::move(*text);
    }
    Log::SetStderrLevel(LogLevel::Error);
    const TuningReport report =
        trackingOnly ? TuningReport::RunTracking(options) : TuningReport::Run(options, randomPaths, seed);
    for (const std::string& line : report.ToJsonLines())
        fmt::print("{}\n", line);
    return 0;
}
