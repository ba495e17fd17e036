#pragma once

#include <string>
#include <vector>

#include "game/LevelSimulator.h"

// Plays each level against a family of strokes (lines and arcs across the enemy at several heights and angles,
// and a tap that draws nothing) and counts wins, losses and draws, so a designer sees whether a level can be
// won and whether it is won by doing nothing.
class Balancer {
public:
    struct NamedStroke {
        std::string name;
        std::vector<Vec2> points;
    };
    struct LevelReport {
        int levelIndex = 0;
        std::string levelName;
        int wins = 0;
        int losses = 0;
        int draws = 0;
        int lossesToTheFallen = 0;  // losses in which the enemy had died first
        bool nothingWins = false;  // the tap that draws nothing wins
        std::vector<std::string> winningStrokes;
        // With a robustness check: for each winning stroke, the share of its jittered copies that still win.
        std::vector<float> winsKept;
        // How the jittered copies of winning strokes that did not win ended.
        int jitteredDraws = 0;
        int jitteredLosses = 0;
    };
    // A player never draws the same stroke twice: each copy moves every point by up to pointJitter pixels and
    // the whole stroke by up to shift pixels (uniform, from a fixed seed).
    struct Jitter {
        int copies = 0;  // 0: no robustness check
        float pointJitter = 3.0f;
        float shift = 5.0f;
        unsigned seed = 1;
    };

    // The stroke family for a width x height window; the first is the tap.
    static std::vector<NamedStroke> StrokeFamily(int width, int height);

    // Only outcomes count here: every run ends at its verdict (see LevelSimulator::Options::endAtVerdict).
    explicit Balancer(LevelSimulator::Options options)
        : simulator_(EndingAtVerdict(options)), options_(std::move(options)) {}
    LevelReport Run(int levelIndex);
    // Run, then plays jitter.copies jittered copies of each winning stroke.
    LevelReport Run(int levelIndex, const Jitter& jitter);
    static std::vector<Vec2> Jittered(const std::vector<Vec2>& stroke, const Jitter& jitter, unsigned copy);
    // One JSON line.
    static std::string ToJson(const LevelReport& report);

private:
    static LevelSimulator::Options EndingAtVerdict(LevelSimulator::Options options) {
        options.endAtVerdict = true;
        return options;
    }

    LevelSimulator simulator_;
    LevelSimulator::Options options_;
};
