// The fighters' tuning as the game ships it: the main scene's settings on Level01, measured by the tuning
// harness. The limits are the feel the game is tuned to; a change of gains, ragdoll or physics that breaks
// one of them shows here.
#include <gtest/gtest.h>

#include <cmath>

#include "game/TestContent.h"
#include "platform/Resources.h"
#include "platform/Templates.h"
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

// In time as well as in shape: at the end of every fixed step while the goal moves, the control point is near
// the goal of that step.
TEST(FighterTuning, SwordFollowsItsCurveInTime) {
    const TuningReport::TrackingFigures t = TuningReport::TrackingFigures::Of(TuningReport::MeasurePaths({}));
    EXPECT_GE(t.steps, 40);
    EXPECT_TRUE(t.MeanPasses()) << t.mean;
    EXPECT_TRUE(t.MaxPasses()) << t.max;
}

// The push that steers the sword in time is held to its limit: at a limit far below what the path needs the
// control point falls far behind, where the shipped limit keeps it on the goal.
TEST(FighterTuning, TheTrackingPushKeepsToItsLimit) {
    auto trackingMean = [](float limit) {
        DuelHarness::Options o;
        o.enemyShiftX = 8.0f;
        DuelHarness h(o);
        if (limit > 0.0f)
            h.settings().swordMaxAcceleration = limit;
        h.StepFor(1.0f);
        Player& hero = *h.hero();
        const Vec3 start = h.BladePoint(hero, 0.6f);
        const float dir = hero.ToRight() ? 1.0f : -1.0f;
        return h.FollowPath(hero, {start, start + Vec3(dir * 0.8f, -0.3f, 0.0f)}).trackingMean;
    };
    const float free = trackingMean(0.0f);
    const float held = trackingMean(20.0f);
    EXPECT_LT(free, 0.1f);
    EXPECT_GT(held, 2.5f * free);
}

// A plain fighter's sword never moves: it lags its goal by exactly the goal's travel. At the end of fixed
// step k of a straight path the goal of that step is k steps of travel away; the hold at the end does not
// count.
TEST(FighterTuning, TrackingInTimeComparesEachStepsGoalWithWhereTheStepLeftTheSword) {
    TempDir assets;
    WriteTestGame(assets);
    Resources::SetRoot(assets.str());
    {
        DuelHarness::Options o;
        o.level = "Levels/Duel";
        o.scene = "Scenes/Test";
        o.goalSpeedOverride = 5.0f;  // 0.1 u per fixed step
        DuelHarness h(o);
        ASSERT_NE(h.hero(), nullptr);
        const Vec3 hand = h.hero()->SwordHandPosition();
        const DuelHarness::PathFigures f = h.FollowPath(*h.hero(), {hand, hand + Vec3(1.05f, 0, 0)}, 0.3f);
        // Goals 0, 0.1, ..., 1.0 u along the path: steps 0 to 10 move it.
        EXPECT_EQ(f.trackingSteps, 11);
        EXPECT_NEAR(f.trackingMean, 0.5f, 1e-4f);
        EXPECT_NEAR(f.trackingMax, 1.0f, 1e-4f);
    }
    Templates::ClearCache();
    Resources::SetRoot(STROKEBLADE_SOURCE_DIR "/assets");
}

// The family's figure weighs every moving step alike, takes the largest error of any path, and a path that
// blew up fails it.
TEST(FighterTuning, TrackingOverThePathFamilyWeighsStepsAndFailsANonFinitePath) {
    auto path = [](int steps, float mean, float max, float shapeMean, float shapeMax) {
        TuningReport::NamedPath p;
        p.figures.trackingSteps = steps;
        p.figures.trackingMean = mean;
        p.figures.trackingMax = max;
        p.figures.meanDeviation = shapeMean;
        p.figures.maxDeviation = shapeMax;
        return p;
    };
    const TuningReport::TrackingFigures t = TuningReport::TrackingFigures::Of(
        {path(10, 0.04f, 0.1f, 0.02f, 0.05f), path(30, 0.12f, 0.25f, 0.06f, 0.2f)});
    EXPECT_EQ(t.steps, 40);
    EXPECT_NEAR(t.mean, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(t.max, 0.25f);
    EXPECT_NEAR(t.shapeMean, 0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(t.shapeMax, 0.2f);
    EXPECT_TRUE(t.MeanPasses());
    EXPECT_TRUE(t.MaxPasses());

    TuningReport::NamedPath blewUp = path(5, 0.01f, 0.02f, 0.01f, 0.02f);
    blewUp.figures.finite = false;
    const TuningReport::TrackingFigures bad =
        TuningReport::TrackingFigures::Of({path(10, 0.04f, 0.1f, 0, 0), blewUp});
    EXPECT_FALSE(bad.MeanPasses());
    EXPECT_FALSE(bad.MaxPasses());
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
