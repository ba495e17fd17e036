// The fighters' tuning as the game ships it: the main scene's settings on Level01, measured by the tuning
// harness. The limits are the feel the game is tuned to; a change of gains, ragdoll or physics that breaks
// one of them shows here.
#include <gtest/gtest.h>

#include <cmath>

#include "tuning/TuningReport.h"

namespace {

constexpr float kStep = 0.02f;

TEST(FighterTuning, IdleFighterStandsFacingItsOpponent) {
    const DuelHarness::IdleFigures f = TuningReport::MeasureIdle({}, 10.0f);
    EXPECT_TRUE(f.finite);
    EXPECT_LE(f.maxPelvisHeightError, 0.1f);
    EXPECT_LE(f.maxFacingErrorDeg, 15.0f);
    EXPECT_LE(f.maxFootError, 0.15f);
}

TEST(FighterTuning, SwordControlPointFollowsStraightAndCurvedGoalPaths) {
    const std::vector<TuningReport::NamedPath> paths = TuningReport::MeasurePaths({});
    ASSERT_GE(paths.size(), 5u);
    for (const TuningReport::NamedPath& p : paths) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.figures.finite);
        EXPECT_LE(p.figures.meanDeviation, 0.1f);
        EXPECT_LE(p.figures.maxDeviation, 0.3f);
        EXPECT_LE(p.figures.arrivalLag, 0.3f);
    }
}

TEST(FighterTuning, TorsoPathKillsArmPathCutsAndTheDeadDropTheSword) {
    const TuningReport::CombatFigures c = TuningReport::MeasureCombat({});
    // A touch is found at the start of the step after the blade reached the body, so a death is registered
    // at most two steps after the goal's last point.
    EXPECT_LE(c.killTime, c.killPathDuration + 2.0f * kStep);
    // The goal rests at the arm path's end for a moment, as it does through the game's judge wait.
    EXPECT_LE(c.cutTime, c.cutPathDuration + 0.3f);
    EXPECT_TRUE(c.cutJointGone);
    // The cut part falls away from the body it was joined to.
    EXPECT_GT(c.cutPartDrift, 0.1f);
    EXPECT_NEAR(c.dropTime, c.expectedDropTime, kStep + 1e-3f);
    EXPECT_LT(c.strengthAtDrop, 0.2f);
    EXPECT_EQ(c.strongVibrations, 1);
}

// Sane: no body part faster than ten times the goal's speed. Dropped swords are measured apart: a sword that
// gets its own body while pressed into another can be thrown out fast by the solver.
TEST(FighterTuning, ThousandRandomGoalPathsStayFiniteAndSane) {
    DuelHarness h({});
    const DuelHarness::StabilityFigures f = h.RandomPaths(1000, 7);
    EXPECT_EQ(f.paths, 1000);
    EXPECT_EQ(f.nonFinitePaths, 0);
    EXPECT_LT(f.maxPartSpeed, 10.0f * h.goalSpeed()) << f.fastestPart;
    EXPECT_LT(f.fastPaths, 30);
}

}  // namespace
