/*
 * Pins down what the curve builders do with extreme input. A table pairs each refused input with
 * the exact CurveError text expected, and one loop runs every entry. The remaining tests cover the
 * other side: a refused Reset leaves the spline usable, infinite bounds and equal times are
 * accepted, and a fit whose arithmetic overflows still ends.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curves/BSpline1d.h"
#include "curves/BSpline3d.h"
#include "curves/CubicSpline.h"
#include "curves/CurveError.h"
#include "curves/NaturalCubicSpline.h"
#include "curves/NaturalCubicSpline1.h"
#include "curves/PathPointEqualizer.h"
#include "curves/QuadSpline.h"

namespace {

// Input that no curve can be built from: each builder refuses it with its fixed message instead of
// producing NaN coefficients (or, for the fits, growing an interval that a NaN error never stops).
struct RefusedInput {
    // Describes the input in failure messages, since all entries share the same assertions.
    const char* name;
    // Wrapped in a function so that the constructor throws inside the loop's try block and not
    // while the table is being filled.
    std::function<void()> build;
    const char* message;
};

const Vec3 kNaNPoint(0.0f, NAN, 0.0f);
const Vec3 kInfinitePoint(INFINITY, 0.0f, 0.0f);

// Five points along the x axis with the middle one replaceable: Vec3(2, 0, 0) gives a valid
// straight line, so a case can then isolate a bad time or bound.
std::vector<Vec3> Line(const Vec3& odd) {
    return {Vec3(0, 0, 0), Vec3(1, 0, 0), odd, Vec3(3, 0, 0), Vec3(4, 0, 0)};
}

TEST(CurveInput, NonFiniteValuesAndDecreasingTimesAreRefusedWithAFixedMessage) {
    // Each entry spoils one thing and keeps the rest valid, so the message shows which check
    // fired. Adding a check to a builder means adding its entry and exact text here.
    const RefusedInput cases[] = {
        {"natural spline, NaN point",
         [] { NaturalCubicSpline(Line(kNaNPoint), std::vector<float>{0, 1, 2, 3, 4}); },
         "NaturalCubicSpline points must be finite."},
        {"natural spline by index, infinite point", [] { NaturalCubicSpline spline(Line(kInfinitePoint)); },
         "NaturalCubicSpline points must be finite."},
        {"natural spline, infinite time (it would survive the increasing-time filter)",
         [] { NaturalCubicSpline(Line(Vec3(2, 0, 0)), std::vector<float>{0, 1, 2, 3, INFINITY}); },
         "NaturalCubicSpline times must be finite."},
        {"natural spline, NaN time",
         [] { NaturalCubicSpline(Line(Vec3(2, 0, 0)), std::vector<float>{0, NAN, 2, 3, 4}); },
         "NaturalCubicSpline times must be finite."},
        {"scalar natural spline, NaN value",
         [] { NaturalCubicSpline1(std::vector<float>{0, NAN, 2}, std::vector<float>{0, 1, 2}); },
         "NaturalCubicSpline1 points must be finite."},
        {"scalar natural spline, infinite time",
         [] { NaturalCubicSpline1(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1, INFINITY}); },
         "NaturalCubicSpline1 times must be finite."},
        {"B-spline, NaN value", [] { BSpline1d({0, NAN, 2}, {0, 1, 2}, 2, false); },
         "BSpline values must be finite."},
        {"B-spline, infinite point", [] { BSpline3d(Line(kInfinitePoint), {0, 1, 2, 3, 4}, 2, false); },
         "BSpline values must be finite."},
        {"B-spline, NaN time", [] { BSpline1d({0, 1, 2}, {0, NAN, 2}, 1, false); },
         "BSpline times must be finite."},
        {"B-spline, decreasing times", [] { BSpline1d({0, 1, 2}, {2, 1, 0}, 2, false); },
         "BSpline times must not decrease."},
        {"B-spline, one time back", [] { BSpline3d(Line(Vec3(2, 0, 0)), {0, 1, 3, 2, 4}, 3, true); },
         "BSpline times must not decrease."},
        {"cubic fit, NaN point", [] { CubicSpline(Line(kNaNPoint), 0.1f); }, "Fitted points must be finite."},
        {"cubic fit, NaN bound", [] { CubicSpline(Line(Vec3(2, 0, 0)), NAN); }, "maxError must not be NaN."},
        {"quadratic fit, infinite point", [] { QuadSpline(Line(kInfinitePoint), 0.1f); },
         "Fitted points must be finite."},
        {"quadratic fit, NaN bound", [] { QuadSpline(Line(Vec3(2, 0, 0)), NAN); }, "maxError must not be NaN."},
        {"equalizer, NaN point", [] { PathPointEqualizer::Equalize(Line(kNaNPoint), 0.5f); },
         "Equalize points must be finite."},
        {"equalizer, NaN step", [] { PathPointEqualizer::Equalize(Line(Vec3(2, 0, 0)), NAN); },
         "stepLength must not be NaN."},
    };
    for (const RefusedInput& c : cases) {
        try {
            c.build();
            // Reached only when nothing was thrown. Failures here do not stop the loop, so the
            // remaining entries still run.
            ADD_FAILURE() << c.name << ": built";
        } catch (const CurveError& e) {
            // Compares the whole text, so rewording a message in a builder breaks this test.
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

// The input has to be checked before any stored knots or values are overwritten. The old line from
// 0 to 10 must still give 5 halfway, even though the refused call passed the same values with
// reversed times.
TEST(CurveInput, ResetKeepsTheSplineItHadWhenTheNewInputIsRefused) {
    BSpline1d spline({0, 10}, {0, 1}, 1, false);
    EXPECT_THROW(spline.Reset({0, 10}, {1, 0}, 1, false), CurveError);
    EXPECT_FLOAT_EQ(spline.Evaluate(0.5f), 5.0f);
}

TEST(CurveInput, InfiniteBoundsAndEqualTimesStillBuild) {
    // An infinite maxError accepts one interval over every point; an infinite step leaves only the first
    // point; equal neighbouring times are non-decreasing.
    EXPECT_EQ(CubicSpline(Line(Vec3(2, 5, 0)), INFINITY).IntervalCount(), 1);
    // An infinite step is accepted although a NaN step is refused: the path is never long enough
    // for a second point.
    EXPECT_EQ(PathPointEqualizer::Equalize(Line(Vec3(2, 0, 0)), INFINITY).size(), 1u);
    // The repeated time 1 leaves the first segment intact, so halfway from 0 to 10 is still 5.
    EXPECT_FLOAT_EQ(BSpline1d({0, 10, 20}, {0, 1, 1}, 1, false).Evaluate(0.5f), 5.0f);
}

TEST(CurveInput, AFitStopsAtAnIntervalWhoseValuesOverflow) {
    // Finite points whose differences overflow a float: the error there is NaN, which must end the
    // interval instead of letting it grow over every point.
    const float big = 3e38f;
    // 3e38 is just below the largest float, about 3.4e38, so each point is finite and passes the
    // input check, but the difference between big and -big, 6e38, becomes infinite.
    const std::vector<Vec3> points = {Vec3(0, 0, 0), Vec3(big, 0, 0), Vec3(-big, 0, 0), Vec3(big, 0, 0),
                                      Vec3(0, 0, 0)};
    // Five points have four neighbouring pairs, so a count of 4 means that no interval grew beyond
    // one pair.
    EXPECT_EQ(CubicSpline(points, 1.0f).IntervalCount(), 4);
}

}  // namespace
