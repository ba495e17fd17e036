#pragma once

#include <string>
#include <vector>

#include "tuning/DuelHarness.h"

// The figures that decide the fighters' tuning, measured on one level with the main scene's settings.
struct TuningReport {
    struct NamedPath {
        std::string name;
        DuelHarness::PathFigures figures;
    };
    struct CombatFigures {
        // Seconds from the start of a path through the opponent's torso to its death, and that path's
        // duration.
        float killTime = 0.0f;
        float killPathDuration = 0.0f;
        // The opponent's main hit points when the path ended, and how many damaging blade reports it took.
        float hpAfterKillPath = 0.0f;
        // The same for a path through the opponent's sword arm and its first cut part.
        float cutTime = 0.0f;
        float cutPathDuration = 0.0f;
        // After the cut, 1 s later: how far the cut part and (the least of) the parts hanging from it moved
        // away from the chest (world units).
        float cutPartDrift = 0.0f;
        float beyondDrift = 0.0f;
        bool cutJointGone = false;
        // A killed fighter: seconds until it dropped the sword, the expected ln 5 / dyingSpeed, strength
        // then.
        float dropTime = 0.0f;
        float expectedDropTime = 0.0f;
        float strengthAtDrop = 0.0f;
        // Strong vibrations of the torso path (one per death).
        int strongVibrations = 0;
    };

    float goalSpeed = 0.0f;
    DuelHarness::IdleFigures idle;
    std::vector<NamedPath> paths;
    CombatFigures combat;
    DuelHarness::StabilityFigures stability;

    // Scripted goal paths in front of the fighter (straight and curved), relative to its pelvis and facing.
    static std::vector<std::pair<std::string, std::vector<Vec3>>> ScriptedPaths(const Player& fighter,
                                                                                const DuelHarness& harness);
    static DuelHarness::IdleFigures MeasureIdle(const DuelHarness::Options& options, float seconds);
    static std::vector<NamedPath> MeasurePaths(const DuelHarness::Options& options);
    static CombatFigures MeasureCombat(const DuelHarness::Options& options);
    static TuningReport Run(const DuelHarness::Options& options, int randomPaths, unsigned seed);
    // One JSON object per figure group, one line each.
    std::vector<std::string> ToJsonLines() const;
};
