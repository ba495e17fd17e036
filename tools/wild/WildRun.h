#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WildWatch.h"

// Plays wild strokes against levels, in this process or split over forked worker processes, and gathers one
// summary per level.
class WildRun {
public:
    struct Options {
        std::vector<int> levels;  // level table indices
        int strokes = 60;         // per level
        uint64_t seed = 1;
        int jobs = 1;
        int onlyStroke = -1;            // >= 0: play this stroke index only
        float timeBudget = 0.0f;        // seconds; > 0: no new stroke starts after it (fewer strokes run)
        float maxPlaySeconds = 600.0f;  // a run still going this long after its stroke ends is stopped
        WildLevelSummary::Bounds bounds;
        int width = 540;
        int height = 960;
        bool verbose = false;  // one line per stroke on stderr
    };

    // Summaries in the order of options.levels; progress gets a short line now and then.
    static std::vector<WildLevelSummary> Run(const Options& options,
                                             const std::function<void(const std::string&)>& progress);
    // The default speed bounds (world units per second), by group.
    static WildLevelSummary::Bounds DefaultBounds();
};
