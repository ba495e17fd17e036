/*
 * Checks piecewise curves whose intervals are polynomials in t, each with a begin and an end.
 * Single evaluation finds the interval for one t and is compared with a simple linear walk;
 * sampling steps from 0 to the last end and fills a list the caller owns. The two differ at a
 * shared boundary, where evaluation takes the later interval and sampling the earlier. Further
 * tests cover the maximum deviation from given points, the derivatives, and the text forms with
 * the number formatting they rest on.
 */
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/CubicSplineInterval.h"
#include "curves/CurveError.h"
#include "curves/CurveFormat.h"
#include "curves/LinearSplineInterval.h"
#include "curves/QuadSplineInterval.h"
#include "curves/SplineUtility.h"
#include "platform/Log.h"

namespace {

// value = t on [t0, t1]: sampling then shows the exact parameters used.
LinearSplineInterval1d Identity(float t0, float t1) {
    // Arguments are slope, value at the start, begin and end, so the result is 1 * (t - t0) + t0 =
    // t.
    return LinearSplineInterval1d(1.0f, t0, t0, t1);
}

// The reference rule: walk from index 0 to the first interval whose BeginT is strictly greater than t.
template <typename IntervalType>
float WalkEvaluate(const std::vector<IntervalType>& intervals, float t) {
    std::size_t i = 0;
    // Written as a negated greater-than so that a NaN t, for which each comparison is false, walks
    // to the end of the list instead of stopping at index 0.
    while (i < intervals.size() && !(intervals[i].BeginT() > t))
        ++i;
    // Before the first interval the parameter becomes the literal 0, not t and not BeginT.
    if (i == 0)
        return intervals[0].Evaluate(0.0f);
    if (i < intervals.size())
        return intervals[i - 1].Evaluate(t);
    const IntervalType& last = intervals.back();
    // NaN > EndT is false, so NaN is passed on and the result is NaN rather than the end value.
    return last.Evaluate(t > last.EndT() ? last.EndT() : t);
}

TEST(SplineUtilityEvaluate, PointIntervalHoldsItsValueEverywhere) {
    const Vec3 p(1, 2, 3);
    std::vector<CubicSplineInterval3d> intervals{CubicSplineInterval3d(p, 0.0f)};
    for (float t : {-5.0f, 0.0f, 0.5f, 100.0f})
        EXPECT_EQ(SplineUtility::Evaluate<Vec3>(intervals, t), p);
    for (float step : {0.01f, 1.0f, 7.0f}) {
        std::vector<Vec3> out;
        SplineUtility::Evaluate(intervals, out, step);
        // A point interval yields one sample whatever the step, even when the step is far larger
        // than the interval.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], p);
    }
}

TEST(SplineUtilityEvaluate, SharedBoundaryBelongsToLaterIntervalButSamplesInEarlier) {
    // Deliberately discontinuous at t = 1 so the chosen interval is visible.
    std::vector<LinearSplineInterval1d> intervals{LinearSplineInterval1d(0.0f, 10.0f, 0.0f, 1.0f),
                                                  LinearSplineInterval1d(0.0f, 20.0f, 1.0f, 2.0f)};
    EXPECT_EQ(SplineUtility::Evaluate<float>(intervals, 1.0f), 20.0f);
    std::vector<float> out;
    SplineUtility::Evaluate(intervals, out, 1.0f);
    // Samples fall at t = 0, 1 and 2. The one at t = 1 still comes from the first interval and
    // gives 10, while the single evaluation above gives 20.
    EXPECT_EQ(out, (std::vector<float>{10.0f, 10.0f, 20.0f}));
}

TEST(SplineUtilityEvaluate, ClampsBeforeStartToLiteralZeroAndAfterEndToLastEndT) {
    // Interval 0 begins at 0.5, so "clamp to 0" and "clamp to BeginT" differ.
    std::vector<LinearSplineInterval1d> intervals{LinearSplineInterval1d(2.0f, 1.0f, 0.5f, 1.0f),
                                                  LinearSplineInterval1d(3.0f, 2.0f, 1.0f, 2.0f)};
    // Interval 0 is 2 * (t - 0.5) + 1, which is 0 at t = 0 but 1 at its BeginT, so the wrong clamp
    // would show.
    EXPECT_EQ(SplineUtility::Evaluate<float>(intervals, -3.0f), intervals[0].Evaluate(0.0f));
    EXPECT_EQ(SplineUtility::Evaluate<float>(intervals, 0.25f), intervals[0].Evaluate(0.0f));
    EXPECT_EQ(SplineUtility::Evaluate<float>(intervals, 1e6f), intervals[1].Evaluate(2.0f));
    EXPECT_EQ(SplineUtility::Evaluate<float>(intervals, 1.5f), intervals[1].Evaluate(1.5f));
}

TEST(SplineUtilityEvaluate, BinarySearchMatchesWalkFromIndexZero) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> gap(0.0f, 1.0f);
    for (int round = 0; round < 50; ++round) {
        std::vector<LinearSplineInterval1d> intervals;
        // Odd rounds start at -2, so that t = 0 can lie inside or beyond the intervals and the
        // clamp to 0 is not confused with the start.
        float t = round % 2 == 0 ? 0.0f : -2.0f;
        const int count = 1 + round * 3;
        for (int i = 0; i < count; ++i) {
            // Every third interval has zero length, so BeginT values repeat.
            float next = i % 3 == 2 ? t : t + gap(rng);
            // The start value i * 100 marks the interval: with slope 1 and lengths of at most 1,
            // choosing a wrong neighbour shifts the result by about 100.
            intervals.emplace_back(1.0f, static_cast<float>(i) * 100.0f, t, next);
            t = next;
        }
        // Covers a t before the start, zero, the exact end, a t past the end, and NaN.
        std::vector<float> probes{-10.0f, 0.0f, t, t + 1.0f, std::numeric_limits<float>::quiet_NaN()};
        for (const auto& interval : intervals) {
            probes.push_back(interval.BeginT());
            // The nearest float below BeginT, which must still fall to an earlier interval or to
            // the clamp before the start.
            probes.push_back(std::nextafter(interval.BeginT(), -1e9f));
            probes.push_back(interval.BeginT() + 0.001f);
        }
        for (float probe : probes) {
            float expected = WalkEvaluate(intervals, probe);
            float actual = SplineUtility::Evaluate<float>(intervals, probe);
            // NaN is unequal to itself, so EXPECT_EQ would fail even when both sides agree.
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(actual));
            } else {
                EXPECT_EQ(actual, expected) << "t = " << probe << ", " << count << " intervals";
            }
        }
    }
}

TEST(SplineUtilityEvaluate, EmptyListIsAnErrorNotAnOutOfBoundsRead) {
    std::vector<CubicSplineInterval1d> none;
    EXPECT_THROW(SplineUtility::Evaluate<float>(none, 0.0f), CurveError);
}

TEST(SplineUtilitySampling, StepsByRepeatedFloatAdditionAndStopsBeforeEnd) {
    std::vector<LinearSplineInterval1d> intervals{Identity(0.0f, 1.0f)};
    std::vector<float> out;
    SplineUtility::Evaluate(intervals, out, 0.3f);
    float t = 0.0f;
    std::vector<float> expected;
    // Adds the step repeatedly, as the sampler must, because i * 0.3f can differ in the last bits.
    // The samples are near 0, 0.3, 0.6 and 0.9; the next would be 1.2, past the end, and the end
    // itself is not added.
    for (int i = 0; i < 4; ++i, t += 0.3f)
        expected.push_back(t);
    EXPECT_EQ(out, expected);
}

TEST(SplineUtilitySampling, StartsAtZeroWalksForwardAndReusesTheList) {
    // Three intervals of differing slope; each sample must come from the interval containing it.
    std::vector<LinearSplineInterval1d> intervals{LinearSplineInterval1d(1.0f, 0.0f, 0.0f, 1.0f),
                                                  LinearSplineInterval1d(2.0f, 1.0f, 1.0f, 2.0f),
                                                  LinearSplineInterval1d(-1.0f, 3.0f, 2.0f, 3.0f)};
    // The two old values must vanish from the result, and the unchanged data pointer below shows
    // that the reserved storage is kept rather than replaced.
    std::vector<float> out{42.0f, 43.0f};
    out.reserve(64);
    const float* storage = out.data();
    SplineUtility::Evaluate(intervals, out, 0.25f);
    // From 0 to 3 in steps of 0.25 gives 12 steps and 13 points. 0.25 is exact in binary, so the
    // sum lands exactly on 3 and the end is included.
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out.data(), storage);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = 0.25f * static_cast<float>(i);
        // Boundaries count to the earlier interval, as in sampling. The pieces meet there (1 at t
        // = 1, 3 at t = 2), so this test does not depend on that choice.
        std::size_t k = t <= 1.0f ? 0 : (t <= 2.0f ? 1 : 2);
        EXPECT_FLOAT_EQ(out[i], intervals[k].Evaluate(t)) << "t = " << t;
    }
}

TEST(SplineUtilitySampling, NegativeEndGivesNoPoints) {
    // Sampling starts at 0, already past the end at -1, so no point is produced; the old content
    // must still be cleared.
    std::vector<LinearSplineInterval1d> intervals{Identity(-3.0f, -1.0f)};
    std::vector<float> out{1.0f};
    SplineUtility::Evaluate(intervals, out, 0.5f);
    EXPECT_TRUE(out.empty());
}

TEST(SplineUtilitySampling, RefusesStepsThatAreNotPositiveAndLeavesOutputAlone) {
    std::vector<LinearSplineInterval1d> intervals{Identity(0.0f, 1.0f)};
    // NaN is included because a check written as step <= 0 would let it through.
    for (float step : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        std::vector<float> out{5.0f};
        try {
            SplineUtility::Evaluate(intervals, out, step);
            ADD_FAILURE() << "no error for step " << step;
        } catch (const CurveError& e) {
            EXPECT_STREQ(e.what(), "stepT must > 0.");
        }
        // The step must be rejected before the list is cleared, so the old value 5 survives the
        // error.
        EXPECT_EQ(out, std::vector<float>{5.0f});
    }
}

TEST(SplineUtilitySampling, StepTooSmallToAdvanceStopsWithAnError) {
    std::vector<LinearSplineInterval1d> intervals{Identity(0.0f, 1e9f)};
    std::vector<float> out;
    // Must exist before the call, so that the error logged during sampling is captured. The points
    // gathered up to then are kept and nothing is thrown.
    LogCapture log;
    SplineUtility::Evaluate(intervals, out, 1.0f);
    EXPECT_EQ(out.size(), 16777217u);  // 0 .. 2^24, after which t + 1 == t
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(SplineUtilityMaxError, MeasuresOnlyPointsStrictlyBetweenTheEnds) {
    // value = t in x; points deviate by known amounts, the ends by huge ones that must be ignored.
    CubicSplineInterval3d line(Vec3{}, Vec3{}, Vec3(1, 0, 0), Vec3{}, 0.0f, 4.0f);
    // Points 1, 2 and 3 lie 0.5, 2 and 0 away from the line, so the range 0 to 4 gives 2.
    std::vector<Vec3> points{{0, 100, 0}, {1, 0.5f, 0}, {2, 0, -2}, {3, 0, 0}, {4, 100, 0}};
    EXPECT_FLOAT_EQ(SplineUtility::EvaluateMaxError(line, points, 0, 4), 2.0f);
    // Point 1 is still compared at t = 1: the parameter follows the index and is not stretched to
    // the interval's end at 4.
    EXPECT_FLOAT_EQ(SplineUtility::EvaluateMaxError(line, points, 0, 2), 0.5f);
    // Neighbouring indices have no point between them, so the error is 0.
    EXPECT_EQ(SplineUtility::EvaluateMaxError(line, points, 2, 3), 0.0f);

    CubicSplineInterval1d scalar(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 3.0f);
    std::vector<float> values{9.0f, 1.0f, 1.25f, 9.0f};
    // The value at index 2 is 1.25 where the curve gives 2, hence 0.75; index 1 matches exactly.
    EXPECT_FLOAT_EQ(SplineUtility::EvaluateMaxError(scalar, values, 0, 3), 0.75f);
}

// Derivatives must match a central difference of the value, for every interval type, also outside
// the interval's bounds (no clamping).
template <typename IntervalType>
void ExpectDerivativeMatchesValue(const IntervalType& interval) {
    for (float t : {-1.0f, 0.3f, 1.7f, 4.0f}) {
        // For a cubic the central difference is off by its leading coefficient times h * h, for
        // example 0.5 * 0.0001 = 0.00005, far below the tolerance of 0.02. A much smaller h would
        // let float rounding dominate.
        const float h = 1e-2f;
        auto slope = (interval.Evaluate(t + h) - interval.Evaluate(t - h)) / (2 * h);
        auto derivative = interval.EvaluateDerivative(t);
        // EXPECT_NEAR takes scalars, so the vector intervals need the Vec3Near branch, chosen at
        // compile time.
        if constexpr (std::is_same_v<decltype(slope), float>) {
            EXPECT_NEAR(derivative, slope, 2e-2f) << interval.ToString() << " at " << t;
        } else {
            EXPECT_TRUE(Vec3Near(derivative, slope, 2e-2f)) << interval.ToString() << " at " << t;
        }
    }
}

TEST(SplineIntervals, DerivativesMatchValuesInsideAndOutsideBounds) {
    ExpectDerivativeMatchesValue(LinearSplineInterval1d(2.0f, 1.0f, 0.5f, 1.0f));
    ExpectDerivativeMatchesValue(LinearSplineInterval3d(Vec3(1, -2, 3), Vec3(0, 1, 0), 0.5f, 1.0f));
    ExpectDerivativeMatchesValue(QuadSplineInterval1d(1.5f, -1.0f, 2.0f, 0.0f, 1.0f, 0.75f));
    ExpectDerivativeMatchesValue(QuadSplineInterval3d(Vec3(1, 2, -1), Vec3(0, 1, 3), Vec3(1, 1, 1), 0, 1, 2));
    ExpectDerivativeMatchesValue(CubicSplineInterval1d(0.5f, -1.0f, 2.0f, 3.0f, 1.0f, 2.0f));
    ExpectDerivativeMatchesValue(
        CubicSplineInterval3d(Vec3(1, 0, -1), Vec3(0, 2, 1), Vec3(-1, 1, 0), Vec3(3, 2, 1), 1.0f, 2.0f));
}

TEST(SplineIntervals, PolynomialsExpandAroundTheirOrigin) {
    // Cubic and linear around t0, quadratic around tCenter: a0 is the value there.
    EXPECT_EQ(CubicSplineInterval1d(1, 1, 1, 7, 2.0f, 3.0f).Evaluate(2.0f), 7.0f);
    // One unit past t0 each power is 1, so the sum is 1 + 1 + 1 + 7 = 10.
    EXPECT_EQ(CubicSplineInterval1d(1, 1, 1, 7, 2.0f, 3.0f).Evaluate(3.0f), 10.0f);
    // t = 4 lies beyond the end at 3 and is not clamped: 2 * (4 - 2) + 7 = 11.
    EXPECT_EQ(LinearSplineInterval1d(2, 7, 2.0f, 3.0f).Evaluate(4.0f), 11.0f);
    EXPECT_EQ(QuadSplineInterval1d(1, 0, 7, 0.0f, 1.0f, 5.0f).Evaluate(5.0f), 7.0f);
    // (3 - 5) squared plus 7 is 11, although both 3 and the centre 5 lie outside the bounds 0 to
    // 1.
    EXPECT_EQ(QuadSplineInterval1d(1, 0, 7, 0.0f, 1.0f, 5.0f).Evaluate(3.0f), 11.0f);
}

TEST(SplineIntervals, TextFormsUseTheirNumberFormats) {
    EXPECT_EQ(LinearSplineInterval1d(0.5f, -1.25f, 0.0f, 1.5f).ToString(), "0.0-1.5 0.500t + -1.250");
    // Bounds get one decimal, so 0.25 prints as 0.3, and coefficients get three. The centre, 9
    // here, does not appear in the text.
    EXPECT_EQ(QuadSplineInterval1d(1, 2, 3, 0.25f, 2.0f, 9.0f).ToString(),
              "0.3-2.0 1.000t^2 + 2.000t + 3.000");
    EXPECT_EQ(
        CubicSplineInterval3d(Vec3(1, 0, 0), Vec3(0, 0.5f, 0), Vec3{}, Vec3(1, 2, 3.14159f), 1, 2).ToString(),
        "1.0-2.0 (1.000, 0.000, 0.000)t^3 + (0.000, 0.500, 0.000)t^2 + (0.000, 0.000, 0.000)t + "
        "(1.000, 2.000, 3.142)");
}

TEST(SplineUtilityDump, WritesOneMessageWithAnIndexedLinePerInterval) {
    std::vector<CubicSplineInterval1d> intervals{CubicSplineInterval1d(1, 2, 3, 4, 0, 1),
                                                 CubicSplineInterval1d(0, 0, 0, 5, 1, 2)};
    LogCapture log;
    SplineUtility::Dump(intervals);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].message,
              "0\t 0.0-1.0 1.000t^3 + 2.000t^2 + 3.000t + 4.000\n"
              "1\t 1.0-2.0 0.000t^3 + 0.000t^2 + 0.000t + 5.000\n");
}

TEST(CurveFormat, DefaultFloatTextIsShortestRoundTrip) {
    struct Case {
        float value;
        const char* text;
    };
    // Plain digits are used from 0.0001 up to 1234567, and the exponent form at 1E-05 and from
    // 1E+07. 0.1f + 0.2f rounds to the same float as 0.3f, so both print 0.3.
    const Case cases[] = {{0.0f, "0"},          {1.0f, "1"},
                          {0.5f, "0.5"},        {0.3f, "0.3"},
                          {-2.25f, "-2.25"},    {1e-4f, "0.0001"},
                          {1e-5f, "1E-05"},     {1234567.0f, "1234567"},
                          {1e7f, "1E+07"},      {1.5e8f, "1.5E+08"},
                          {100.0f, "100"},      {3.4028235e38f, "3.4028235E+38"},
                          {0.1f + 0.2f, "0.3"}, {1.0f / 3.0f, "0.33333334"}};
    for (const Case& c : cases)
        EXPECT_EQ(CurveFormat::Default(c.value), c.text) << c.value;
}

}  // namespace

namespace {

TEST(CurveFormat, FixedRoundsExactHalvesAwayFromZero) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // 0.25 and 2.5 are exact halves and move away from zero, where rounding to even would give 0.2
    // and 2. 0.35f is stored slightly below 0.35, so it is no half and gives 0.3.
    const Case cases[] = {{0.25f, 1, "0.3"},   {-0.25f, 1, "-0.3"},   {2.5f, 0, "3"},
                          {0.125f, 2, "0.13"}, {0.0625f, 3, "0.063"}, {0.35f, 1, "0.3"},
                          {0.36f, 1, "0.4"},   {-1.0f, 3, "-1.000"},  {1234.5678f, 1, "1234.6"}};
    for (const Case& c : cases)
        EXPECT_EQ(CurveFormat::Fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(CurveFormat::Fixed(Vec3(0.25f, -1, 2), 2), "(0.25, -1.00, 2.00)");
}

}  // namespace
