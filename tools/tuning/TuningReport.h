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

    // The sword's tracking in time over the scripted path family (every fixed step while a goal moves),
    // beside the family's shape error.
    struct TrackingFigures {
        static constexpr float kMeanGoal = 0.1f;
        static constexpr float kMaxGoal = 0.3f;
        int paths = 0;
        int steps = 0;
        float mean = 0.0f;
        float max = 0.0f;
        // The shape error of the same paths: the mean of their means, the largest of their maxima.
        float shapeMean = 0.0f;
        float shapeMax = 0.0f;
        bool MeanPasses() const { return mean <= kMeanGoal; }
        bool MaxPasses() const { return max <= kMaxGoal; }

        static TrackingFigures Of(const std::vector<NamedPath>& paths);
    };
    // The settings the figures were measured with.
    struct Conditions {
        float goalSpeed = 0.0f;
        float fixedDeltaTime = 0.0f;
        int substeps = 0;
        int solverIterations = 0;
        float maxLinearSpeed = 0.0f;
    };

    float goalSpeed = 0.0f;
    Conditions conditions;
    TrackingFigures tracking;
    DuelHarness::IdleFigures idle;
    std::vector<NamedPath> paths;
    CombatFigures combat;
    DuelHarness::StabilityFigures stability;
    // False for a tracking-only report: idle, combat and stability were not measured.
    bool complete = false;

    // Scripted goal paths in front of the fighter (straight and curved), relative to its pelvis and facing.
    static std::vector<std::pair<std::string, std::vector<Vec3>>> ScriptedPaths(const Player& fighter,
                                                                                const DuelHarness& harness);
    static DuelHarness::IdleFigures MeasureIdle(const DuelHarness::Options& options, float seconds);
    static std::vector<NamedPath> MeasurePaths(const DuelHarness::Options& options);
    static CombatFigures MeasureCombat(const DuelHarness::Options& options);
    static Conditions ConditionsOf(const DuelHarness& harness);
    static TuningReport Run(const DuelHarness::Options& options, int randomPaths, unsigned seed);
    // The scripted paths and their tracking alone.
    static TuningReport RunTracking(const DuelHarness::Options& options);
    // One JSON object per figure group, one line each (groups not measured are left out).
    std::vector<std::string> ToJsonLines() const;
};
