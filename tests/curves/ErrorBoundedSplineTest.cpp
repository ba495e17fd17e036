/*
 * Fits curves through point lists under an error limit and checks the shape of the result. Most
 * cases go through a small table of fitters, so one body exercises the cubic and the quadratic
 * class through their common interface and labels failures with the fitter's name. Where
 * coefficients, velocities or interval bounds matter, the cases build the concrete classes, since
 * the table hands back just the interface. A point's index serves as its time throughout, so
 * interval bounds can be turned back into list positions.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/CubicSpline.h"
#include "curves/ErrorBoundedFit.h"
#include "curves/QuadSpline.h"

namespace {

// Both fitters behave alike on the cases below; each case runs for both.
struct Fitter {
    const char* name;
    // A plain function pointer is enough because the lambdas stored here capture nothing.
    std::unique_ptr<ISpline3d> (*fit)(const std::vector<Vec3>&, float);
};

// Each lambda spells out its return type. Without it the deduced type would be a pointer to the
// concrete spline, and the lambda would no longer convert to the function pointer in the struct.
const Fitter kFitters[] = {
    {"cubic",
     [](const std::vector<Vec3>& p, float e) -> std::unique_ptr<ISpline3d> {
         return std::make_unique<CubicSpline>(p, e);
     }},
    {"quad",
     [](const std::vector<Vec3>& p, float e) -> std::unique_ptr<ISpline3d> {
         return std::make_unique<QuadSpline>(p, e);
     }},
};

// Samples a helix of radius 5 at 0.15 radians per point, rising 0.1 each time. With 40 points the
// last angle is 39 * 0.15 = 5.85, a little short of a full turn, so the curve bends steadily and
// has no corner.
std::vector<Vec3> Arc(int count) {
    std::vector<Vec3> points;
    for (int k = 0; k < count; ++k) {
        float a = 0.15f * static_cast<float>(k);
        points.emplace_back(5.0f * std::cos(a), 5.0f * std::sin(a), 0.1f * static_cast<float>(k));
    }
    return points;
}

TEST(ErrorBoundedSpline, TwoPointsGiveOneIntervalFromZeroToOne) {
    const std::vector<Vec3> points{{1, 1, 0}, {3, 0, 2}};
    for (const Fitter& f : kFitters) {
        auto spline = f.fit(points, 0.1f);
        EXPECT_EQ(spline->IntervalCount(), 1) << f.name;
        EXPECT_EQ(spline->BeginTime(), 0.0f) << f.name;
        EXPECT_EQ(spline->EndTime(), 1.0f) << f.name;
        EXPECT_TRUE(Vec3Near(spline->Evaluate(0.5f), Vec3(2, 0.5f, 1), 1e-6f)) << f.name;
    }
    CubicSpline cubic(points, 0.1f);
    const auto& interval = cubic.Intervals()[0];
    // With a unit-long interval the linear coefficient is simply the difference of the points:
    // (3,0,2) - (1,1,0) = (2,-1,2). The higher terms must vanish for the curve to be straight.
    EXPECT_EQ(interval.a1, Vec3(2, -1, 2));
    EXPECT_TRUE(Vec3Near(interval.a2, Vec3{}, 1e-6f));
    EXPECT_TRUE(Vec3Near(interval.a3, Vec3{}, 1e-6f));
}

TEST(ErrorBoundedSpline, CollinearEvenPointsFitOneInterval) {
    std::vector<Vec3> points;
    for (int k = 0; k < 12; ++k)
        points.emplace_back(static_cast<float>(k), 2.0f * static_cast<float>(k), 1.0f);
    for (const Fitter& f : kFitters) {
        auto spline = f.fit(points, 0.01f);
        EXPECT_EQ(spline->IntervalCount(), 1) << f.name;
        // Twelve points carry the indices 0 to 11, so the end time is 11 and not the count.
        EXPECT_EQ(spline->EndTime(), 11.0f) << f.name;
    }
}

// With no error allowed, an interval may not skip a point it misses. Nine alternating points
// therefore leave 8 intervals, one for each neighbouring pair.
TEST(ErrorBoundedSpline, ZigzagWithZeroErrorNeedsOneIntervalPerPair) {
    std::vector<Vec3> points;
    for (int k = 0; k < 9; ++k)
        points.emplace_back(static_cast<float>(k), k % 2 == 0 ? 0.0f : 1.0f, 0.0f);
    for (const Fitter& f : kFitters) {
        auto spline = f.fit(points, 0.0f);
        EXPECT_EQ(spline->IntervalCount(), 8) << f.name;
    }
}

TEST(ErrorBoundedSpline, CurveIsContinuousAndSkippedPointsStayWithinTheBound) {
    const std::vector<Vec3> points = Arc(40);
    const float maxError = 0.05f;
    CubicSpline cubic(points, maxError);
    QuadSpline quad(points, maxError);
    // Generic because the cubic and quadratic interval types differ. The ASSERT macros return from
    // this lambda alone, so a failed cubic check still lets the quadratic one run.
    auto check = [&](const auto& intervals, const char* name) {
        ASSERT_GT(intervals.size(), 1u) << name;
        // Between 1 and 39 intervals, both excluded, shows that the fit both split the arc and
        // merged some pairs. At 39 no point would be skipped and the error check below would test
        // nothing.
        ASSERT_LT(intervals.size(), points.size() - 1) << name;
        EXPECT_EQ(intervals.front().t0, 0.0f) << name;
        EXPECT_EQ(intervals.back().t1, static_cast<float>(points.size() - 1)) << name;
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            const auto& iv = intervals[i];
            // Interval bounds are whole point indices held as floats, so the casts lose nothing
            // and can index the list directly.
            const int b = static_cast<int>(iv.t0);
            const int e = static_cast<int>(iv.t1);
            EXPECT_TRUE(Vec3Near(iv.Evaluate(iv.t0), points[b], 1e-4f)) << name << " begin of " << i;
            EXPECT_TRUE(Vec3Near(iv.Evaluate(iv.t1), points[e], 1e-3f)) << name << " end of " << i;
            // Visits just the skipped points. The error is taken at the point's own index time,
            // which is stricter than the distance to the nearest spot on the curve.
            for (int k = b + 1; k < e; ++k) {
                EXPECT_LE(Vec3::Distance(iv.Evaluate(static_cast<float>(k)), points[k]), maxError)
                    << name << k;
            }
            if (i + 1 < intervals.size()) {
                // Exact equality is intended: neighbours must share the same bound, or a time
                // could fall into a gap between them.
                EXPECT_EQ(iv.t1, intervals[i + 1].t0) << name;
                EXPECT_TRUE(Vec3Near(iv.Evaluate(iv.t1), intervals[i + 1].Evaluate(iv.t1), 1e-3f))
                    << name << i;
            }
        }
    };
    check(cubic.Intervals(), "cubic");
    check(quad.Intervals(), "quad");
    // Hermite intervals also share the velocity at every boundary.
    const auto& c = cubic.Intervals();
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        EXPECT_TRUE(Vec3Near(c[i].EvaluateDerivative(c[i].t1), c[i + 1].EvaluateDerivative(c[i].t1), 1e-3f))
            << i;
    }
}

TEST(ErrorBoundedSpline, EvaluationInsideALongFirstIntervalUsesIt) {
    // Straight for points 0..4, then a sharp turn that bends the velocity at point 4: the first
    // interval spans 0..3.
    const std::vector<Vec3> points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                                   {4, 0, 0}, {4, 5, 0}, {4, 10, 0}};
    CubicSpline spline(points, 0.01f);
    ASSERT_GE(spline.IntervalCount(), 2);
    const auto& first = spline.Intervals()[0];
    EXPECT_EQ(first.t0, 0.0f);
    EXPECT_EQ(first.t1, 3.0f);
    // Time 1.5 lies well inside 0..3. A lookup that assumed intervals one unit long would pick the
    // second interval here and give a different position.
    EXPECT_EQ(spline.Evaluate(1.5f), first.Evaluate(1.5f));
}

// Too few points for a segment still give one interval, so evaluation has something to use. A lone
// point is returned even for a time far outside, and an empty list yields the zero vector.
TEST(ErrorBoundedSpline, OneOrNoPointGivesAPointInterval) {
    for (const Fitter& f : kFitters) {
        auto single = f.fit({Vec3(2, 3, 4)}, 0.1f);
        EXPECT_EQ(single->IntervalCount(), 1) << f.name;
        EXPECT_EQ(single->Evaluate(5.0f), Vec3(2, 3, 4)) << f.name;
        auto none = f.fit({}, 0.1f);
        EXPECT_EQ(none->IntervalCount(), 1) << f.name;
        EXPECT_EQ(none->EndTime(), 0.0f) << f.name;
        EXPECT_EQ(none->Evaluate(1.0f), Vec3{}) << f.name;
    }
}

TEST(ErrorBoundedSpline, IntervalFactoriesMatchEndValuesAndVelocities) {
    const Vec3 p0(1, 2, 3), p1(4, -1, 0), v0(1, 0, -1), v1(0, 2, 2);
    // The interval is 3 units long on purpose: velocities are per unit of time, and a length of 1
    // would hide a missing scale factor.
    auto cubic = CubicSpline::CreateInterval(p0, p1, v0, v1, 2.0f, 5.0f);
    EXPECT_TRUE(Vec3Near(cubic.Evaluate(2.0f), p0, 1e-5f));
    EXPECT_TRUE(Vec3Near(cubic.Evaluate(5.0f), p1, 1e-5f));
    EXPECT_TRUE(Vec3Near(cubic.EvaluateDerivative(2.0f), v0, 1e-5f));
    EXPECT_TRUE(Vec3Near(cubic.EvaluateDerivative(5.0f), v1, 1e-5f));
    // A quadratic has three coefficients, used up by both end points and the begin velocity, so
    // the end velocity follows from them. Here the squared term is ((3,-3,-3) - 3 * (1,0,-1)) / 9
    // = (0,-1/3,0), and the curve arrives with velocity (1,-2,-1), not v1.
    auto quad = QuadSpline::CreateInterval(p0, p1, v0, 2.0f, 5.0f);
    EXPECT_EQ(quad.tCenter, 2.0f);
    EXPECT_TRUE(Vec3Near(quad.Evaluate(2.0f), p0, 1e-5f));
    EXPECT_TRUE(Vec3Near(quad.Evaluate(5.0f), p1, 1e-5f));
    EXPECT_TRUE(Vec3Near(quad.EvaluateDerivative(2.0f), v0, 1e-5f));
}

// The fit loop cannot stall (its first candidate of every run is always accepted), so the no-progress
// error is only reachable through a broken invariant; its text is fixed, trailing blank included.
TEST(ErrorBoundedSpline, NoProgressErrorKeepsItsFixedText) {
    // The expected text is given as escaped bytes, so the comparison does not depend on the
    // encoding the compiler assumes for the source.
    EXPECT_STREQ(ErrorBoundedFit::kNoProgressMessage,
                 "\xE9\xA6\xAC\xE9\xB9\xBF\xE3\x81\xAA!!"
                 "\xE9\x80\xB2\xE3\x82\x93\xE3\x81\xA7\xE3\x81\xAA\xE3\x81\x84!! ");
}

}  // namespace
