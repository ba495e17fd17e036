#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "LocusFixture.h"
#include "curves/GeometryUtil.h"
#include "platform/Log.h"
#include "platform/Ray.h"
#include "platform/render/Material.h"

namespace {

// Stroke points on the drawing plane.
const Vec3 kNearHeroBlade{-0.5f, 1.5f, 0.0f};
const Vec3 kOverEnemyBody{LocusTest::kEnemyX, LocusTest::kBodyY, 0.0f};
const Vec3 kOverHeroBody{LocusTest::kHeroX, LocusTest::kBodyY, 0.0f};
const Vec3 kNearEnemyBlade{0.5f, 1.5f, 0.0f};
const Vec3 kEmptySpaceHigh{0.0f, 3.0f, 0.0f};

TEST_F(LocusTest, AddSampleRecordsOnTheDrawingPlaneAndShowsInFrontOfIt) {
    const Vec3 p{0.4f, 2.0f, 0.0f};
    DrawStroke({kNearHeroBlade, p});
    ASSERT_EQ(drawer->heroDrawnPoints().size(), 2u);
    ExpectNear(drawer->heroDrawnPoints()[1], p, 1e-4f);
    ASSERT_EQ(heroLine->positionCount(), 2);
    const Vec3 shown = heroLine->GetPosition(1);
    EXPECT_NEAR(shown.z, -1.0f, 1e-5f);
    // On the same view ray as the recorded point.
    const Vec3 camPos = camera->transform()->position();
    const Vec3 a = (shown - camPos).Normalized();
    const Vec3 b = (p - camPos).Normalized();
    EXPECT_NEAR(Vec3::Dot(a, b), 1.0f, 1e-6f);
    // Shown over the world: in front of the drawing plane it may lie under the ground.
    EXPECT_FALSE(heroLine->depthTest);
}

TEST_F(LocusTest, StrokeThatNeverCrossesTheEnemyEasesFromTheBladeToTheDrawingPlane) {
    // Passes over the hero's own body, which does not count as a hit.
    const std::vector<Vec3> stroke{kNearHeroBlade, kOverHeroBody, {-1.2f, 2.6f, 0.0f}, kEmptySpaceHigh};
    EXPECT_FALSE(drawer->MakeLocusSample(kOverHeroBody, *camera, *hero).HasHit());

    const std::vector<Vec3> locus = LocusOf(stroke, *hero);
    ASSERT_EQ(locus.size(), stroke.size());
    const LocusDrawer::Sample start = drawer->MakeSwordStartSample(*camera, stroke[0], *hero);
    EXPECT_LT(Vec3::Distance(locus.front(), start.minHitPoint), 0.05f);
    EXPECT_GT(locus.front().z, 0.3f);  // the blade reaches behind the plane
    ExpectNear(locus.back(), kEmptySpaceHigh, 1e-4f);
    // In between, the depth eases monotonically from the blade's toward the plane's.
    for (size_t i = 1; i < locus.size(); ++i)
        EXPECT_LE(locus[i].z, locus[i - 1].z + 1e-5f) << i;
    EXPECT_GT(locus[1].z, 0.0f);

    DrawStroke(stroke);
    drawer->EndSamples(camera, hero, enemy);
    ASSERT_NE(drawer->HeroSpline(), nullptr);
    const Vec3 end = drawer->HeroSpline()->Evaluate(drawer->HeroDuration());
    EXPECT_NEAR(end.z, 0.0f, 1e-3f);
}

struct AimCase {
    float zLerp;
    float heroZ;   // facing right: aims at zLerp between the enemy's front and back
    float enemyZ;  // facing left: aims at 1 - zLerp
};

class LocusAimTest : public LocusTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(LocusAimTest, CrossingStrokeAimsBetweenFrontAndBackSurface) {
    settings.zLerp = GetParam().zLerp;
    drawer->ManualStart(settings);
    const std::vector<Vec3> heroLocus = LocusOf({kNearHeroBlade, kOverEnemyBody}, *hero);
    const std::vector<Vec3> enemyLocus = LocusOf({kNearEnemyBlade, kOverHeroBody}, *enemy);

    // The last point is the last crossing, which the depth curve passes through exactly.
    EXPECT_NEAR(heroLocus.back().z, GetParam().heroZ, 2e-3f);
    EXPECT_NEAR(enemyLocus.back().z, GetParam().enemyZ, 2e-3f);
    // It stays on the stroke point's view ray.
    const Ray ray = camera->ScreenPointToRay(ScreenOf(kOverEnemyBody));
    const Vec3 onRay = ray.GetPoint(Vec3::Dot(heroLocus.back() - ray.origin, ray.direction));
    ExpectNear(heroLocus.back(), onRay, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(ZLerp, LocusAimTest,
                         ::testing::Values(AimCase{0.75f, -0.3f + 0.6f * 0.75f, -0.3f + 0.6f * 0.25f},
                                           AimCase{0.5f, 0.0f, 0.0f}, AimCase{1.5f, 0.3f, -0.3f},
                                           AimCase{-0.5f, -0.3f, 0.3f}));

TEST_F(LocusTest, SampleOverTheOpponentHoldsItsFrontAndBackSurface) {
    const LocusDrawer::Sample s = drawer->MakeLocusSample(kOverEnemyBody, *camera, *hero);
    ASSERT_TRUE(s.HasHit());
    EXPECT_NEAR(s.minHitPoint.z, kFrontZ, 1e-3f);
    EXPECT_NEAR(s.maxHitPoint.z, kBackZ, 1e-3f);
    EXPECT_EQ(s.minHitObject.Get(), s.maxHitObject.Get());
    EXPECT_EQ(s.minHitObject->name, "EnemyBody");
    ExpectNear(s.positionZ0, kOverEnemyBody, 1e-4f);

    const LocusDrawer::Sample miss = drawer->MakeLocusSample(kEmptySpaceHigh, *camera, *hero);
    EXPECT_FALSE(miss.HasHit());
    EXPECT_EQ(miss.minHitPoint.x, LocusDrawer::Sample::kNoHit);
    EXPECT_EQ(miss.maxHitPoint.z, LocusDrawer::Sample::kNoHit);
}

TEST_F(LocusTest, AfterTheLastCrossingTheDepthAlongEachViewRayStaysConstant) {
    const std::vector<Vec3> stroke{
        kNearHeroBlade, {0.8f, 1.3f, 0}, kOverEnemyBody, {1.6f, 2.4f, 0}, {2.2f, 2.8f, 0}};
    ASSERT_FALSE(drawer->MakeLocusSample(stroke[3], *camera, *hero).HasHit());
    const std::vector<Vec3> locus = LocusOf(stroke, *hero);
    const float crossingDepth = Depth(locus[2]);
    EXPECT_NEAR(Depth(locus[3]), crossingDepth, 1e-3f);
    EXPECT_NEAR(Depth(locus[4]), crossingDepth, 1e-3f);
    // So the last point is not eased back onto the drawing plane.
    EXPECT_GT(Vec3::Distance(locus[4], stroke[4]), 0.1f);
}

struct BladeStartCase {
    Vec3 firstPoint;
    float expectedU;  // 0 at the hand, 1 at the tip
};

class SwordStartTest : public LocusTest, public ::testing::WithParamInterface<BladeStartCase> {};

TEST_P(SwordStartTest, PathStartsAtTheBladePointNearestOnScreen) {
    const Vec3 hand = hero->SwordHandPosition();
    const Vec3 tip = hero->SwordTipPosition();
    const LocusDrawer::Sample s = drawer->MakeSwordStartSample(*camera, GetParam().firstPoint, *hero);
    const Vec3 expected = hand + (tip - hand) * GetParam().expectedU;
    ExpectNear(s.minHitPoint, expected, 1e-5f);
    ExpectNear(s.maxHitPoint, expected, 1e-5f);
    EXPECT_EQ(s.minHitObject.Get(), hero->SwordObject());
    EXPECT_TRUE(s.HasHit());
    EXPECT_NEAR(s.positionZ0.z, 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(FarFromTheSword, SwordStartTest,
                         ::testing::Values(BladeStartCase{{3.0f, 4.0f, 0.0f}, 1.0f},     // beyond the tip
                                           BladeStartCase{{-3.0f, 0.2f, 0.0f}, 0.0f}));  // behind the hand

// Taken as drawn (no resampling), two points give a straight curve from the blade to the second point's
// target. Resampled, the same flick is a dense straight stroke on screen: the depth eases along the view
// rays, so the curve bends in depth but still covers the drawn line on screen, and ends at the same points.
TEST_F(LocusTest, TwoPointStrokeFollowsTheDrawnLineFromTheBladeToItsEnd) {
    for (const float step : {0.0f, settings.strokeStep}) {
        SCOPED_TRACE(step);
        LocusDrawer::Settings s = settings;
        s.strokeStep = step;
        drawer->ManualStart(s);
        StartLevel({});
        // Drawn from the blade as seen on screen, so the drawn line starts where the curve does.
        const LocusDrawer::Sample start = drawer->MakeSwordStartSample(*camera, kNearHeroBlade, *hero);
        const Vec3 second{-0.2f, 2.6f, 0.0f};
        DrawStroke({start.positionZ0, second});
        drawer->EndSamples(camera, hero, enemy);
        const ISpline3d* spline = drawer->HeroSpline();
        ASSERT_NE(spline, nullptr);
        const Vec3 a = spline->Evaluate(0.0f);
        const Vec3 b = spline->Evaluate(drawer->HeroDuration());
        EXPECT_LT(Vec3::Distance(a, start.minHitPoint), 0.05f);
        ExpectNear(b, second, 1e-3f);
        EXPECT_EQ(spline->BeginTime(), 0.0f);
        const Vec2 from = ScreenOf(a);
        const Vec2 to = ScreenOf(b);
        float length = 0.0f;
        Vec3 previous = a;
        for (int i = 1; i <= 100; ++i) {
            const Vec3 p = spline->Evaluate(drawer->HeroDuration() * static_cast<float>(i) / 100.0f);
            const Vec2 onScreen = ScreenOf(p);
            const float u = Oxnar::GeometryUtil::GetNearestTimeInLineSegment(from, to - from, onScreen);
            EXPECT_LT(Vec2::Distance(onScreen, from + (to - from) * u), 0.5f) << i;
            if (step == 0.0f)
                ExpectNear(p, a + (b - a) * (static_cast<float>(i) / 100.0f), 1e-4f);
            length += Vec3::Distance(p, previous);
            previous = p;
        }
        // The parameter is the path length.
        EXPECT_NEAR(drawer->HeroDuration(), length, 1e-3f);
    }
}

TEST_F(LocusTest, EndSamplesShowsTheCurvesSampledAtTheEvaluateStep) {
    settings.splineEvaluateStep = 0.05f;
    drawer->ManualStart(settings);
    const std::vector<Vec3> enemyStroke{kNearEnemyBlade, {0.0f, 2.0f, 0}, {-0.6f, 2.4f, 0}};
    StartLevel(enemyStroke);
    DrawStroke({kNearHeroBlade, {0.3f, 2.0f, 0}, kOverEnemyBody});
    drawer->EndSamples(camera, hero, enemy);
    for (auto [line, spline] :
         {std::pair{heroLine, drawer->HeroSpline()}, {enemyLine, drawer->EnemySpline()}}) {
        ASSERT_NE(spline, nullptr);
        std::vector<Vec3> expected;
        spline->Evaluate(expected, 0.05f);
        ASSERT_EQ(line->positionCount(), static_cast<int>(expected.size()));
        EXPECT_GT(expected.size(), 10u);
        for (size_t i = 0; i < expected.size(); ++i)
            ExpectNear(line->GetPosition(static_cast<int>(i)), expected[i], 1e-6f);
        // The curves are paths in the world, hidden by what stands in front of them.
        EXPECT_TRUE(line->depthTest);
    }
}

struct DurationCase {
    int heroPoints;
    int enemyPoints;
};

class DurationTest : public LocusTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(DurationTest, DurationIsTheLongerCurveAndAMissingCurveCountsAsZero) {
    const std::vector<Vec3> heroStroke{kNearHeroBlade, {0.2f, 2.2f, 0}, kOverEnemyBody};
    const std::vector<Vec3> enemyStroke{kNearEnemyBlade, {0.6f, 2.8f, 0}, {-0.8f, 3.2f, 0}, kOverHeroBody};
    StartLevel({enemyStroke.begin(), enemyStroke.begin() + GetParam().enemyPoints});
    DrawStroke({heroStroke.begin(), heroStroke.begin() + GetParam().heroPoints});
    drawer->EndSamples(camera, hero, enemy);

    const bool heroCurve = GetParam().heroPoints >= 2;
    const bool enemyCurve = GetParam().enemyPoints >= 2;
    EXPECT_EQ(drawer->HeroSpline() != nullptr, heroCurve);
    EXPECT_EQ(drawer->EnemySpline() != nullptr, enemyCurve);
    EXPECT_EQ(drawer->HeroDuration() > 0.0f, heroCurve);
    EXPECT_EQ(drawer->EnemyDuration() > 0.0f, enemyCurve);
    if (heroCurve) {
        EXPECT_EQ(drawer->HeroDuration(), drawer->HeroSpline()->EndTime());
    }
    if (enemyCurve) {
        EXPECT_EQ(drawer->EnemyDuration(), drawer->EnemySpline()->EndTime());
    }
    EXPECT_EQ(drawer->Duration(), std::max(drawer->HeroDuration(), drawer->EnemyDuration()));
}

INSTANTIATE_TEST_SUITE_P(OneBothOrNone, DurationTest,
                         ::testing::Values(DurationCase{0, 0}, DurationCase{1, 1}, DurationCase{3, 0},
                                           DurationCase{1, 4}, DurationCase{3, 4}, DurationCase{2, 2}));

TEST_F(LocusTest, BothCurvesPresentDurationPicksTheLongerOne) {
    // The enemy's stroke is clearly longer than the hero's.
    StartLevel({kNearEnemyBlade, {0.0f, 3.5f, 0}, {-2.0f, 3.8f, 0}, {-2.5f, 1.0f, 0}});
    DrawStroke({kNearHeroBlade, {-0.3f, 1.9f, 0}});
    drawer->EndSamples(camera, hero, enemy);
    ASSERT_GT(drawer->EnemyDuration(), drawer->HeroDuration() + 1.0f);
    EXPECT_EQ(drawer->Duration(), drawer->EnemyDuration());
}

TEST_F(LocusTest, LevelStartShowsTheStoredEnemyStrokeAtOnceAndEmptiesTheHeroLine) {
    DrawStroke({kNearHeroBlade, kEmptySpaceHigh});
    const std::vector<Vec3> enemyStroke{
        {0.5f, 1.5f, 0}, {0.4f, 2.0f, 0}, {0.0f, 2.5f, 0}, {-0.5f, 2.0f, 0}, {-1.2f, 1.2f, 0}};
    StartLevel(enemyStroke);
    ASSERT_EQ(enemyLine->positionCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(enemyLine->GetPosition(i), enemyStroke[static_cast<size_t>(i)]);
    EXPECT_EQ(drawer->enemyDrawnPoints(), enemyStroke);
    EXPECT_EQ(heroLine->positionCount(), 0);
    EXPECT_TRUE(drawer->heroDrawnPoints().empty());
    EXPECT_TRUE(drawer->heroScreenPoints().empty());
}

TEST_F(LocusTest, ShortEnemyStrokeDropsTheEnemyCurveAndEmptiesItsLine) {
    StartLevel({kNearEnemyBlade, kOverHeroBody});
    DrawStroke({kNearHeroBlade, kEmptySpaceHigh});
    drawer->EndSamples(camera, hero, enemy);
    ASSERT_NE(drawer->EnemySpline(), nullptr);
    StartLevel({kNearEnemyBlade});
    EXPECT_EQ(drawer->EnemySpline(), nullptr);
    EXPECT_EQ(enemyLine->positionCount(), 0);
    // The hero's curve belongs to the previous level until the next EndSamples.
    EXPECT_NE(drawer->HeroSpline(), nullptr);
}

TEST_F(LocusTest, StrokeWithAPointThatIsNotANumberGivesNoCurveAndOneError) {
    LogCapture log;
    const std::vector<Vec3> stroke{kNearHeroBlade, {0.3f, NAN, 0.0f}, kOverEnemyBody};
    EXPECT_EQ(drawer->MakeLocusSpline(*camera, stroke, *hero), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Exception), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "must be finite."));
}

TEST_F(LocusTest, SetMaterialsReplacesBothLineMaterialsAndKeepsThePositions) {
    StartLevel({kNearEnemyBlade, kOverHeroBody, kEmptySpaceHigh});
    DrawStroke({kNearHeroBlade, kEmptySpaceHigh});
    const std::vector<Vec3> heroBefore = heroLine->positions();
    const std::vector<Vec3> enemyBefore = enemyLine->positions();
    auto blue = std::make_shared<Material>("BlueBlade", Color(0, 0, 1, 1));
    auto red = std::make_shared<Material>("RedBlade", Color(1, 0, 0, 1));
    drawer->SetMaterials(blue, red);
    EXPECT_EQ(heroLine->sharedMaterial, blue);
    EXPECT_EQ(enemyLine->sharedMaterial, red);
    EXPECT_EQ(heroLine->positions(), heroBefore);
    EXPECT_EQ(enemyLine->positions(), enemyBefore);
    // A missing material leaves that line's material.
    drawer->SetMaterials(nullptr, blue);
    EXPECT_EQ(heroLine->sharedMaterial, blue);
    EXPECT_EQ(enemyLine->sharedMaterial, blue);
}

TEST_F(LocusTest, ManualStartEmptiesTheLinesAndSetsTheirWidth) {
    DrawStroke({kNearHeroBlade, kEmptySpaceHigh});
    settings.lineWidth = 0.07f;
    drawer->ManualStart(settings);
    for (LineRenderer* line : {heroLine, enemyLine}) {
        EXPECT_EQ(line->positionCount(), 0);
        EXPECT_EQ(line->startWidth, 0.07f);
        EXPECT_EQ(line->endWidth, 0.07f);
    }
}

TEST_F(LocusTest, MissingCameraOrFighterGivesNoCurveWithoutCrashing) {
    drawer->AddSample(nullptr, {100, 100});
    EXPECT_TRUE(drawer->heroDrawnPoints().empty());
    DrawStroke({kNearHeroBlade, kEmptySpaceHigh});
    LogCapture log;
    drawer->EndSamples(camera, nullptr, enemy);
    EXPECT_EQ(drawer->HeroSpline(), nullptr);
    drawer->EndSamples(nullptr, hero, enemy);
    EXPECT_EQ(drawer->HeroSpline(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(LocusTest, GivenSplinesSurviveEndSamplesUntilTheNextLevel) {
    struct Still : ISpline3d {
        float BeginTime() const override { return 0; }
        float EndTime() const override { return 7; }
        int IntervalCount() const override { return 1; }
        void Evaluate(std::vector<Vec3>& out, float) const override { out.assign(1, Vec3{}); }
        Vec3 Evaluate(float) const override { return {}; }
        void Dump() const override {}
    };
    drawer->SetSplines(std::make_unique<Still>(), nullptr);
    DrawStroke({kNearHeroBlade});
    drawer->EndSamples(camera, hero, enemy);
    EXPECT_EQ(drawer->HeroDuration(), 7.0f);
    StartLevel({});
    DrawStroke({kNearHeroBlade});
    drawer->EndSamples(camera, hero, enemy);
    EXPECT_EQ(drawer->HeroSpline(), nullptr);
}

}  // namespace

// One zigzag as frames of 60, 120 and 240 Hz would sample it: its corners, the same corners with points along
// the straight runs between them, and with a pointer held still at a corner. All become the same samples, bit
// for bit, so the duel cannot depend on how densely the frames fell on the stroke.
TEST(StrokeResampleTest, DenserSamplingOfTheSameStrokeGivesTheSameSamples) {
    const std::vector<Vec3> corners = {{-1.0f, 1.0f, -1.0f}, {-0.3f, 1.6f, -1.0f}, {0.2f, 0.9f, -1.0f},
                                       {0.9f, 1.5f, -1.0f}};
    auto densified = [&](int perRun, bool holdAtCorners) {
        std::vector<Vec3> out{corners.front()};
        for (size_t i = 1; i < corners.size(); ++i) {
            for (int k = 1; k <= perRun; ++k)
                out.push_back(Vec3::Lerp(corners[i - 1], corners[i], static_cast<float>(k) / perRun));
            if (holdAtCorners)
                out.push_back(out.back());
        }
        return out;
    };
    const std::vector<Vec3> expected = LocusDrawer::ResampleStroke(corners, 0.03f);
    ASSERT_GT(expected.size(), 50u);
    for (const auto& [perRun, hold] : {std::pair{2, false}, std::pair{4, false}, std::pair{7, true}}) {
        const std::vector<Vec3> samples = LocusDrawer::ResampleStroke(densified(perRun, hold), 0.03f);
        ASSERT_EQ(samples.size(), expected.size()) << perRun;
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i].x, expected[i].x) << perRun << " at " << i;
            EXPECT_EQ(samples[i].y, expected[i].y) << perRun << " at " << i;
            EXPECT_EQ(samples[i].z, expected[i].z) << perRun << " at " << i;
        }
    }
    // A corner is kept however gentle: the stroke is not smoothed.
    EXPECT_EQ(LocusDrawer::StrokeCorners(densified(4, false)).size(), corners.size());
}
