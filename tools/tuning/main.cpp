// strokeblade-tune: builds a level headless with the main scene's fighter settings, drives the hero's sword
// goal along scripted and random paths, and prints the figures that decide the tuning, one JSON line each.
// The "tracking" line holds the sword's tracking in time over the scripted paths (mean and max distance of
// the control point from its goal at each fixed step while the goal moves) beside their shape error, each
// with its goal and PASS or FAIL; --tracking-only measures the scripted paths alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "tuning/TuningReport.h"

int main(int argc, char** argv) {
    DuelHarness::Options options;
    int randomPaths = 1000;
    unsigned seed = 1;
    bool trackingOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            Resources::SetRoot(argv[++i]);
        } else if (a == "--level" && i + 1 < argc) {
            options.level = argv[++i];
        } else if (a == "--scene" && i + 1 < argc) {
            options.scene = argv[++i];
        } else if (a == "--player-settings" && i + 1 < argc) {
            std::FILE* f = std::fopen(argv[++i], "rb");
            if (!f) {
                fmt::print(stderr, "cannot read {}\n", argv[i]);
                return 2;
            }
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                options.playerSettingsOverride.append(buffer, n);
            std::fclose(f);
        } else if (a == "--goal-speed" && i + 1 < argc) {
            options.goalSpeedOverride = static_cast<float>(std::atof(argv[++i]));
        } else if (a == "--random-paths" && i + 1 < argc) {
            randomPaths = std::atoi(argv[++i]);
        } else if (a == "--tracking-only") {
            trackingOnly = true;
        } else if (a == "--seed" && i + 1 < argc) {
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            fmt::print(stderr,
                       "usage: strokeblade-tune [--assets DIR] [--level Levels/NAME] [--scene Scenes/NAME] "
                       "[--player-settings FILE] [--goal-speed V] [--random-paths N] [--seed S] "
                       "[--tracking-only]\n");
            return 2;
        }
    }
    Log::SetStderrLevel(LogLevel::Error);
    const TuningReport report =
        trackingOnly ? TuningReport::RunTracking(options) : TuningReport::Run(options, randomPaths, seed);
    for (const std::string& line : report.ToJsonLines())
        fmt::print("{}\n", line);
    return 0;
}
