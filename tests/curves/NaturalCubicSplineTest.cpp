/*
 * Checks the natural cubic spline in its vector and scalar forms, together with the tridiagonal
 * solver tested beside them. The spline cases build a curve from points and times, then look at
 * its interval polynomials and at evaluated positions. Constructors may compact the lists they are
 * given, so cases that still need the originals pass copies. The solver cases multiply a known
 * solution by the matrix and expect the solver to recover it, and they also cover refused sizes
 * and the logged dump.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/CurveError.h"
#include "curves/LinearEquation.h"
#include "curves/NaturalCubicSpline.h"
#include "curves/NaturalCubicSpline1.h"
#include "platform/Log.h"

namespace {

// Second derivative of a cubic interval at t.
template <typename Interval>
auto SecondDerivative(const Interval& interval, float t) {
    // An interval is a0 + a1*s + a2*s^2 + a3*s^3 with s counted from its own begin, so the second
    // derivative is 6*a3*s + 2*a2.
    float s = t - interval.t0;
    return interval.a3 * (6.0f * s) + interval.a2 * 2.0f;
}

// A stroke-like path with uneven spacing, as the locus code builds it (times = arc lengths).
struct StrokeFixture : ::testing::Test {
    std::vector<Vec3> points{{0, 0, 0},           {0.5f, 1.2f, 0.1f},  {1.7f, 1.9f, 0.4f}, {2.0f, 0.3f, 0.2f},
                             {3.1f, -0.8f, 0.0f}, {4.6f, 0.2f, -0.3f}, {5.0f, 1.5f, -0.1f}};
    std::vector<float> times;

    // Time is the running chord length: 0, then about 1.304, then 1.304 + 1.421 = 2.725, and so
    // on. No two neighbouring points coincide, so the times strictly increase and the spline drops
    // none of them.
    void SetUp() override {
        float length = 0.0f;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0)
                length += Vec3::Distance(points[i], points[i - 1]);
            times.push_back(length);
        }
    }
};

TEST_F(StrokeFixture, PassesThroughEveryPointAtItsTime) {
    // The constructor takes the lists by reference and can overwrite them, so the fixture's own
    // data stays out of its reach.
    std::vector<Vec3> p = points;
    std::vector<float> t = times;
    NaturalCubicSpline spline(p, t);
    ASSERT_EQ(spline.IntervalCount(), static_cast<int>(points.size()) - 1);
    EXPECT_EQ(spline.BeginTime(), times.front());
    EXPECT_EQ(spline.EndTime(), times.back());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_TRUE(Vec3Near(spline.Evaluate(times[i]), points[i], 1e-4f)) << "point " << i;
    }
}

TEST_F(StrokeFixture, ValueSlopeAndCurvatureAreContinuousAndEndsAreNatural) {
    std::vector<Vec3> p = points;
    std::vector<float> t = times;
    NaturalCubicSpline spline(p, t);
    const auto& intervals = spline.Intervals();
    // Runs over the inner boundaries, comparing the polynomial that ends there with the one that
    // begins there. Agreement in value, slope and second derivative is what makes the pieces one
    // smooth curve.
    for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
        const auto& left = intervals[i];
        const auto& right = intervals[i + 1];
        const float boundary = left.t1;
        ASSERT_EQ(boundary, right.t0);
        EXPECT_TRUE(Vec3Near(left.Evaluate(boundary), right.Evaluate(boundary), 1e-4f)) << "value at " << i;
        EXPECT_TRUE(Vec3Near(left.EvaluateDerivative(boundary), right.EvaluateDerivative(boundary), 1e-3f))
            << "slope at " << i;
        EXPECT_TRUE(Vec3Near(SecondDerivative(left, boundary), SecondDerivative(right, boundary), 1e-3f))
            << "curvature at " << i;
    }
    // Natural means that the second derivative is zero at both outer ends. The last end has a
    // looser tolerance because there two nonzero terms have to cancel, while at the first s is 0.
    EXPECT_TRUE(Vec3Near(SecondDerivative(intervals.front(), times.front()), Vec3{}, 1e-5f));
    EXPECT_TRUE(Vec3Near(SecondDerivative(intervals.back(), times.back()), Vec3{}, 1e-3f));
}

TEST_F(StrokeFixture, ScalarTwinBuildsTheSameCurvePerComponent) {
    std::vector<Vec3> p = points;
    std::vector<float> t = times;
    NaturalCubicSpline spline(p, t);
    std::vector<float> ys;
    for (const Vec3& point : points)
        ys.push_back(point.y);
    // The vector spline has already been given t, so the scalar one gets a fresh copy of the
    // times.
    std::vector<float> t1 = times;
    NaturalCubicSpline1 scalar(ys, t1);
    ASSERT_EQ(scalar.IntervalCount(), spline.IntervalCount());
    for (float s = -1.0f; s < times.back() + 1.0f; s += 0.1f) {
        // Exact equality demands that both classes do the same arithmetic per component. The range
        // starts before the first time and runs past the last, so behaviour outside the curve has
        // to match too.
        EXPECT_EQ(scalar.Evaluate(s), spline.Evaluate(s).y) << "t = " << s;
    }
}

TEST(NaturalCubicSpline, ThreePointArchHasMiddleCurvatureMinusOneAndAHalf) {
    std::vector<Vec3> points{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    std::vector<float> times{0, 1, 2};
    NaturalCubicSpline spline(points, times);
    ASSERT_EQ(spline.IntervalCount(), 2);
    const auto& intervals = spline.Intervals();
    // For unit spacing and zero end curvature, the middle second derivative M satisfies 4*M =
    // 6*((0-1) - (1-0)) = -12. So M = -3, and a2, being half of it, is -1.5.
    EXPECT_FLOAT_EQ(intervals[1].a2.y, -1.5f);
    EXPECT_FLOAT_EQ(intervals[0].a2.y, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Vec3Near(spline.Evaluate(static_cast<float>(i)), points[i], 1e-6f));
    }
    EXPECT_FLOAT_EQ(SecondDerivative(intervals[0], 0.0f).y, 0.0f);
    EXPECT_NEAR(SecondDerivative(intervals[1], 2.0f).y, 0.0f, 1e-6f);
}

TEST(NaturalCubicSpline, DropsPointsOfNonIncreasingTimeInPlace) {
    std::vector<Vec3> points{{0, 0, 0}, {1, 1, 0}, {9, 9, 9}, {2, 0, 0}};
    std::vector<float> times{0, 1, 1, 2};
    NaturalCubicSpline spline(points, times);
    EXPECT_EQ(spline.IntervalCount(), 2);
    EXPECT_EQ(spline.EndTime(), 2.0f);
    // Survivors move forward but the lists keep their length. The second 1 is dropped, 2 moves
    // into slot 2, and slot 3 still holds its old 2. Callers must not read the tail as part of the
    // curve.
    EXPECT_EQ(times, (std::vector<float>{0, 1, 2, 2}));
    EXPECT_EQ(points[2], Vec3(2, 0, 0));
    EXPECT_EQ(points[3], Vec3(2, 0, 0));
    EXPECT_TRUE(Vec3Near(spline.Evaluate(1.0f), Vec3(1, 1, 0), 1e-6f));

    // A time running backwards is dropped too; only a new maximum survives.
    std::vector<float> values{10, 20, 30, 40, 50};
    // Against the running maximum, 0 and 2 survive, 1 is smaller, the next 2 is merely equal, and
    // 3 survives. The values 10, 20 and 50 therefore lead the list, with the old 40 and 50 left
    // behind them.
    std::vector<float> backwards{0, 2, 1, 2, 3};
    NaturalCubicSpline1 scalar(values, backwards);
    EXPECT_EQ(scalar.IntervalCount(), 2);
    EXPECT_EQ(values, (std::vector<float>{10, 20, 50, 40, 50}));
    EXPECT_EQ(backwards, (std::vector<float>{0, 2, 3, 2, 3}));
    EXPECT_FLOAT_EQ(scalar.Evaluate(3.0f), 50.0f);
}

// With one point its time is ignored: the interval starts and ends at 0 rather than 7. Sampling
// such a curve yields the point once.
TEST(NaturalCubicSpline, SinglePointStandsStillAtParameterZero) {
    std::vector<Vec3> points{{3, 4, 5}};
    std::vector<float> times{7};
    NaturalCubicSpline spline(points, times);
    EXPECT_EQ(spline.IntervalCount(), 1);
    EXPECT_EQ(spline.BeginTime(), 0.0f);
    EXPECT_EQ(spline.EndTime(), 0.0f);
    for (float t : {-1.0f, 0.0f, 7.0f})
        EXPECT_EQ(spline.Evaluate(t), Vec3(3, 4, 5));
    std::vector<Vec3> samples;
    spline.Evaluate(samples, 0.5f);
    EXPECT_EQ(samples, std::vector<Vec3>{Vec3(3, 4, 5)});
}

TEST(NaturalCubicSpline, TwoPointsGiveAStraightLineBetweenTheirTimes) {
    std::vector<Vec3> points{{0, 0, 0}, {4, 2, 0}};
    std::vector<float> times{1, 3};
    NaturalCubicSpline spline(points, times);
    ASSERT_EQ(spline.IntervalCount(), 1);
    const auto& interval = spline.Intervals()[0];
    // Two points with zero curvature at both ends leave no room for bending. The slope is (4,2,0)
    // / 2 = (2,1,0), so time 2, one unit after the begin, lands on (2,1,0).
    EXPECT_EQ(interval.a3, Vec3{});
    EXPECT_EQ(interval.a2, Vec3{});
    EXPECT_EQ(interval.t0, 1.0f);
    EXPECT_EQ(interval.t1, 3.0f);
    EXPECT_TRUE(Vec3Near(spline.Evaluate(2.0f), Vec3(2, 1, 0), 1e-6f));
}

TEST(NaturalCubicSpline, NoPointsGiveAnEmptySpline) {
    std::vector<Vec3> points;
    std::vector<float> times;
    NaturalCubicSpline spline(points, times);
    EXPECT_EQ(spline.IntervalCount(), 0);
    EXPECT_EQ(spline.BeginTime(), 0.0f);
    EXPECT_EQ(spline.EndTime(), 0.0f);
    std::vector<Vec3> samples{Vec3(1, 1, 1)};
    spline.Evaluate(samples, 0.1f);
    // Sampling an empty spline clears the caller's list, so stale entries cannot pass for results.
    // Evaluating at a single time has no such neutral answer and throws.
    EXPECT_TRUE(samples.empty());
    EXPECT_THROW(spline.Evaluate(0.0f), CurveError);

    // Only the lowest float as a time: nothing survives either.
    std::vector<float> values{1.0f};
    // A time survives by being strictly greater than the maximum so far, and no finite float lies
    // below this one for it to exceed.
    std::vector<float> lowest{std::numeric_limits<float>::lowest()};
    EXPECT_EQ(NaturalCubicSpline1(values, lowest).IntervalCount(), 0);
}

TEST(NaturalCubicSpline, TemporaryListsAreAcceptedToo) {
    NaturalCubicSpline spline(std::vector<Vec3>{{0, 0, 0}, {2, 2, 2}}, std::vector<float>{0, 2});
    EXPECT_TRUE(Vec3Near(spline.Evaluate(1.0f), Vec3(1, 1, 1), 1e-6f));
    // The repeated time 1 is dropped from the temporary list as well, leaving two points and thus
    // one interval.
    NaturalCubicSpline1 scalar(std::vector<float>{0, 4, 0}, std::vector<float>{0, 1, 1});
    EXPECT_EQ(scalar.IntervalCount(), 1);
}

TEST(NaturalCubicSpline, IndexConstructorUsesEachPointsIndexAsItsTime) {
    const std::vector<Vec3> points{{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 0}};
    NaturalCubicSpline byIndex(points);
    std::vector<Vec3> p = points;
    std::vector<float> t{0, 1, 2, 3};
    NaturalCubicSpline explicitTimes(p, t);
    // Steps of 0.25 are exact in binary, so the loop reaches 3.0 itself and includes the last
    // point.
    for (float s = 0.0f; s <= 3.0f; s += 0.25f)
        EXPECT_EQ(byIndex.Evaluate(s), explicitTimes.Evaluate(s));
}

TEST(LinearEquation, SingleRowIsRightHandSideOverDiagonal) {
    std::vector<float> x(1);
    // Each row stores three numbers: left neighbour, diagonal, right neighbour. A single row has
    // no neighbours, so the 99s must be ignored and x = 10 / 4 = 2.5.
    LinearEquation::SolveTridiagonal({99.0f, 4.0f, 99.0f}, {10.0f}, x);
    EXPECT_EQ(x[0], 2.5f);
}

TEST(LinearEquation, SolvesDiagonallyDominantSystemsWithoutTouchingTheSources) {
    const int n = 6;
    std::vector<float> a(3 * n);
    std::vector<float> expected(n);
    for (int i = 0; i < n; ++i) {
        a[3 * i] = i == 0 ? 1e9f : 1.0f + 0.1f * i;  // outside entries must never be read
        // The diagonal outweighs the neighbours used in its row, for instance 5 against 2 in row
        // 0, which keeps the system well conditioned and the small tolerance below reasonable.
        a[3 * i + 1] = 5.0f + i;
        a[3 * i + 2] = i == n - 1 ? 1e9f : -2.0f + 0.3f * i;
        expected[i] = std::sin(static_cast<float>(i));
    }
    // The right-hand side is the matrix times the expected solution, leaving out the missing
    // neighbours of the first and last row.
    std::vector<float> b(n);
    for (int i = 0; i < n; ++i) {
        b[i] = a[3 * i + 1] * expected[i];
        if (i > 0)
            b[i] += a[3 * i] * expected[i - 1];
        if (i < n - 1)
            b[i] += a[3 * i + 2] * expected[i + 1];
    }
    const std::vector<float> aCopy = a;
    const std::vector<float> bCopy = b;
    std::vector<float> x(n);
    LinearEquation::SolveTridiagonal(a, b, x);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(a, aCopy);
    EXPECT_EQ(b, bCopy);

    // The vector form is three independent systems with the same matrix.
    std::vector<Vec3> bv(n);
    for (int i = 0; i < n; ++i)
        bv[i] = Vec3(b[i], 2.0f * b[i], -b[i]);
    std::vector<Vec3> xv(n);
    LinearEquation::SolveTridiagonal(a, bv, xv);
    for (int i = 0; i < n; ++i) {
        // Solves the y components as a scalar system of their own. The results are compared
        // exactly, so the vector solver may not mix components or change the order of operations.
        std::vector<float> column(n);
        for (int k = 0; k < n; ++k)
            column[k] = bv[k].y;
        std::vector<float> xy(n);
        LinearEquation::SolveTridiagonal(a, column, xy);
        EXPECT_EQ(xv[i].x, x[i]);
        EXPECT_EQ(xv[i].y, xy[i]);
    }
}

TEST(LinearEquation, RefusesSystemsSmallerThanTheSolution) {
    std::vector<float> x(3);
    // The solution's size sets the number of rows, here 3. That takes 9 matrix values and 3
    // right-hand sides; the first call brings just 6 values and the second just 2 right-hand
    // sides.
    EXPECT_THROW(LinearEquation::SolveTridiagonal({0, 1, 0, 0, 1, 0}, {1, 2, 3}, x), CurveError);
    EXPECT_THROW(LinearEquation::SolveTridiagonal({0, 1, 0, 0, 1, 0, 0, 1, 0}, {1, 2}, x), CurveError);
}

TEST(LinearEquation, DumpWritesOneLinePerRowInOneMessage) {
    LogCapture log;
    LinearEquation::DumpTridiagonal({0, 2, 1, 1, 2, 1, 1, 2, 0},
                                    std::vector<Vec3>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ASSERT_EQ(log.Lines().size(), 1u);
    // Coefficients stand under their matrix column, with tabs where a row has none. The unused
    // outer zeros of the input are left out, and the right-hand side closes each line.
    EXPECT_EQ(
        log.Lines()[0].message,
        "2\t1\t\t(1.000, 0.000, 0.000)\n1\t2\t1\t(0.000, 1.000, 0.000)\n\t1\t2\t(0.000, 0.000, 1.000)\n");
}

}  // namespace
