/*
 * Exercises the scalar and Vec3 B-splines through their public interface: knots and padded control
 * values, evaluation, sampling, errors, Reset and Dump. Small splines are compared with values
 * worked out by hand. Larger sweeps compare two independent routes to the same result, Evaluate
 * and the sum over CalcBasis, at ordinary parameters and exactly on the knots, where a half-open
 * interval is easily counted twice or not at all.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/BSpline1d.h"
#include "curves/BSpline3d.h"
#include "curves/CurveError.h"
#include "platform/Log.h"

namespace {

// Sum of every control value times its basis function by the plain recursion: the reference that the
// span evaluation must reproduce.
template <typename Spline>
auto FullSum(const Spline& spline, float t) {
    // CalcBasis is asked only within the time range; the clamp gives this reference the same
    // constant ends that Evaluate has outside it.
    t = std::clamp(t, spline.BeginTime(), spline.EndTime());
    // Multiplying the first value by zero yields a zero of the right type for both float and Vec3.
    // The spline needs at least one control value.
    auto sum = spline.Points()[0] * 0.0f;
    for (std::size_t j = 0; j < spline.Points().size(); ++j) {
        sum += spline.Points()[j] * spline.CalcBasis(static_cast<int>(j), t);
    }
    return sum;
}

std::vector<float> IndexTimes(std::size_t count) {
    std::vector<float> times(count);
    for (std::size_t i = 0; i < count; ++i)
        times[i] = static_cast<float>(i);
    return times;
}

TEST(BSpline, SingleValueIsConstantWithOrderZeroAndTwoKnots) {
    // Order 3 is requested, but a single value supports only a constant, so the spline reports
    // order 0.
    BSpline1d spline({4.5f}, {2.0f}, 3, false);
    EXPECT_EQ(spline.Order(), 0);
    EXPECT_EQ(spline.Knots(), (std::vector<float>{2.0f, 2.0f}));
    EXPECT_EQ(spline.IntervalCount(), 2);
    for (float t : {-10.0f, 2.0f, 50.0f})
        EXPECT_EQ(spline.Evaluate(t), 4.5f);
    std::vector<float> samples;
    // Begin and end time coincide here, so sampling gives one value and not a second one for the
    // end.
    spline.Evaluate(samples, 0.5f);
    EXPECT_EQ(samples, std::vector<float>{4.5f});
}

TEST(BSpline, OrderOneIsTheBrokenLineThroughTheValues) {
    BSpline1d spline({0.0f, 10.0f, 0.0f}, {0, 1, 2}, 1, false);
    // Three control values at order 1 need 3 + 1 + 1 = 5 knots, which is each time once plus one
    // repeat at either end.
    EXPECT_EQ(spline.Knots(), (std::vector<float>{0, 0, 1, 2, 2}));
    EXPECT_EQ(spline.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(spline.Evaluate(0.5f), 5.0f);
    // Exactly on the interior knot the value counts once: 10, not 20.
    EXPECT_FLOAT_EQ(spline.Evaluate(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(spline.Evaluate(1.25f), 7.5f);
    EXPECT_EQ(spline.Evaluate(2.0f), 0.0f);
}

TEST(BSpline, OrderTwoOfTwoValuesPadsTheEndsAndUsesMidpointKnots) {
    const float a = 2.0f;
    const float b = 10.0f;
    BSpline1d spline({a, b}, {0, 1}, 2, false);
    // One copy of each end value is added, giving 4 control values and 4 + 2 + 1 = 7 knots. The
    // inner knot 0.5 is the midpoint of the times 0 and 1.
    EXPECT_EQ(spline.Points(), (std::vector<float>{a, a, b, b}));
    EXPECT_EQ(spline.Knots(), (std::vector<float>{0, 0, 0, 0.5f, 1, 1, 1}));
    struct Case {
        float t;
        float expected;
    };
    // On the first half the weight of b is 2t^2, so t = 0.25 gives 1/8 and a value of 2 + 8 / 8 =
    // 3. The second half mirrors it, with 7/8 at 0.75. Times before 0 and after 1 hold the end
    // values.
    const Case cases[] = {{-1.0f, a},
                          {0.0f, a},
                          {0.25f, a + (b - a) / 8},
                          {0.5f, a + (b - a) / 2},
                          {0.75f, a + 7 * (b - a) / 8},
                          {1.0f, b},
                          {3.0f, b}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(spline.Evaluate(c.t), c.expected) << "t = " << c.t;
}

TEST(BSpline, OddOrdersRepeatTheEndTimesAndKeepEveryTime) {
    BSpline1d cubic({1, 2, 3, 4}, {0, 1, 2, 3}, 3, false);
    // Order 3 adds two control values per end, so 4 becomes 8 and the knots number 8 + 3 + 1 = 12.
    // The times 1 and 2 remain knots themselves, where order 2 would use midpoints.
    EXPECT_EQ(cubic.Knots(), (std::vector<float>{0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}));
    EXPECT_EQ(cubic.Points(), (std::vector<float>{1, 1, 1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(cubic.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(cubic.Evaluate(3.0f), 4.0f);
}

TEST(BSpline, LoopPadsTakeValuesFromTheOtherEnd) {
    BSpline1d spline({10, 20, 30, 40}, {0, 1, 2, 3}, 3, true);
    // n = 2 pads per end: leading pads are values m - p + i = 1, 2; trailing pads values 0, 1.
    EXPECT_EQ(spline.Points(), (std::vector<float>{20, 30, 10, 20, 30, 40, 10, 20}));
    // More pads than values still stay inside the given values.
    BSpline1d shortLoop({1, 2}, {0, 1}, 4, true);
    // Only membership is checked: an index that wrapped wrongly would read something other than 1
    // or 2.
    for (float v : shortLoop.Points())
        EXPECT_TRUE(v == 1.0f || v == 2.0f);
}

TEST(BSpline, SamplingEndsExactlyAtTheEnd) {
    BSpline1d line({0.0f, 1.0f}, {0, 1}, 1, false);  // value = t
    // Starts with a stale entry to show that Evaluate replaces the contents of the vector and does
    // not append to them.
    std::vector<float> samples{7.0f};
    line.Evaluate(samples, 0.4f);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    EXPECT_FLOAT_EQ(samples[1], 0.4f);
    EXPECT_FLOAT_EQ(samples[2], 0.8f);
    // The next step would land on 1.2, past the end, so the last sample is taken at the end time
    // itself and must match exactly.
    EXPECT_EQ(samples[3], 1.0f);
}

TEST(BSpline, MisuseRaisesErrors) {
    BSpline3d spline({Vec3(0, 0, 0), Vec3(1, 0, 0)}, {0, 1}, 2, false);
    std::vector<Vec3> out;
    // Neither step would ever advance to the end time, so both have to be refused before sampling
    // starts.
    for (float step : {0.0f, -1.0f}) {
        try {
            spline.Evaluate(out, step);
            ADD_FAILURE() << "no error for step " << step;
        } catch (const CurveError& e) {
            EXPECT_STREQ(e.what(), "stepT must > 0.");
        }
    }
    // Three refusals in turn: no values at all, fewer times than values, and a negative order.
    EXPECT_THROW(BSpline1d({}, {}, 2, false), CurveError);
    EXPECT_THROW(BSpline1d({1, 2, 3}, {0, 1}, 2, false), CurveError);
    EXPECT_THROW(BSpline1d({1, 2, 3}, {0, 1, 2}, -1, false), CurveError);
    // Basis queries outside the control values or with a negative degree are zero, not a crash.
    BSpline1d line({0, 1}, {0, 1}, 1, false);
    // The line has control values 0 and 1, so -1 and 2 are the nearest indices outside on either
    // side. The three-argument form below takes the degree explicitly.
    EXPECT_EQ(line.CalcBasis(-1, 0.5f), 0.0f);
    EXPECT_EQ(line.CalcBasis(2, 0.5f), 0.0f);
    EXPECT_EQ(line.CalcBasis(0, -1, 0.5f), 0.0f);
}

// Uneven times, repeated times and every order in use: the basis functions sum to 1 at every
// parameter of the knot range, including each knot exactly.
TEST(BSplineBasis, PartitionOfUnityEverywhereIncludingOnKnots) {
    const std::vector<std::vector<float>> timeSets{
        {0, 1, 2, 3, 4, 5}, {0, 0.3f, 1.7f, 1.8f, 4.0f, 4.1f, 6.5f}, {0, 1, 1, 2, 3}, {0.5f, 0.6f}};
    for (const auto& times : timeSets) {
        for (int order = 0; order <= 4; ++order) {
            for (bool loop : {false, true}) {
                // With every control value 1 the spline's value equals the sum of its basis
                // functions, so the same expectation covers both CalcBasis and Evaluate.
                std::vector<float> values(times.size(), 1.0f);
                BSpline1d spline(values, times, order, loop);
                // The knots are probed exactly as stored, since stepping by 0.013 would rarely hit
                // one.
                std::vector<float> probes = spline.Knots();
                for (float t = spline.BeginTime(); t <= spline.EndTime(); t += 0.013f)
                    probes.push_back(t);
                for (float t : probes) {
                    float sum = 0.0f;
                    for (std::size_t j = 0; j < spline.Points().size(); ++j) {
                        sum += spline.CalcBasis(static_cast<int>(j), t);
                    }
                    EXPECT_NEAR(sum, 1.0f, 1e-5f)
                        << "order " << order << " t " << t << " of " << times.size();
                    EXPECT_NEAR(spline.Evaluate(t), 1.0f, 1e-5f) << "order " << order << " t " << t;
                }
            }
        }
    }
}

TEST(BSplineBasis, SpanEvaluationMatchesTheFullRecursionSum) {
    // A fixed seed repeats the same curves on each run, so a reported order, count and t can be
    // reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int order = 0; order <= 5; ++order) {
        for (std::size_t count : {2u, 5u, 17u, 50u}) {
            std::vector<Vec3> values(count);
            for (Vec3& v : values)
                v = Vec3(unit(rng), unit(rng), unit(rng)) * 10.0f;
            std::vector<float> times(count);
            float t = 0.0f;
            // Each gap is at least 0.2, which keeps the times strictly increasing; repeated times
            // are covered by the test above.
            for (float& time : times)
                time = (t += 0.2f + std::fabs(unit(rng)));
            BSpline3d spline(values, times, order, false);
            std::vector<float> probes = spline.Knots();
            // Spreads 200 probes from one unit before the first time (k = 0) to one unit after the
            // last (k = 199), so the clamped ends are compared too.
            for (int k = 0; k < 200; ++k)
                probes.push_back(times.front() - 1 + (times.back() - times.front() + 2) * k / 199);
            for (float probe : probes) {
                EXPECT_TRUE(Vec3Near(spline.Evaluate(probe), FullSum(spline, probe), 1e-4f))
                    << "order " << order << " count " << count << " t " << probe;
            }
        }
    }
}

TEST(BSpline, ResetRebuildsInPlaceLikeAFreshSpline) {
    std::vector<Vec3> values{{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 4}, {6, 0, 2}};
    std::vector<float> times = IndexTimes(values.size());
    BSpline3d spline(values, times, 2, false);
    // Remembered to prove that Reset to fewer values reuses the buffer; the address would change
    // if the control values were moved to new storage.
    const Vec3* storage = spline.Points().data();
    std::vector<Vec3> fewer(values.begin(), values.begin() + 3);
    // Five times accompany three values here: surplus times are accepted, while too few raise an
    // error.
    spline.Reset(fewer, times, 2, false);
    BSpline3d fresh(fewer, times, 2, false);
    EXPECT_EQ(spline.Points().data(), storage);
    EXPECT_EQ(spline.Knots(), fresh.Knots());
    // Exact equality is intended, as both splines are built from identical input and nothing of
    // the earlier five values may remain.
    for (float t = 0.0f; t <= 4.0f; t += 0.1f)
        EXPECT_EQ(spline.Evaluate(t), fresh.Evaluate(t));
}

TEST(BSpline, DumpListsControlValuesAndKnots) {
    // Must exist before the Dump calls, whose output it collects as one message per call.
    LogCapture log;
    BSpline1d({1.5f, 2.0f}, {0, 1}, 1, false).Dump();
    BSpline3d({Vec3(1, 2, 3), Vec3(0.125f, 0, 0)}, {0, 0.5f}, 1, false).Dump();
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].message, "Points:\n\t0 1.5\n\t1 2\nKnots:\n0 0\n1 0\n2 1\n3 1\n");
    // Vector components are printed with two decimals, so 0.125 appears as 0.13, while the knots
    // keep their short form, as in 0.5.
    EXPECT_EQ(log.Lines()[1].message,
              "Points:\n\t0 (1.00, 2.00, 3.00)\n\t1 (0.13, 0.00, 0.00)\nKnots:\n0 0\n1 0\n2 0.5\n3 0.5\n");
}

}  // namespace
