/*
 * Compares the indexed parameter lookup with a plain walk over the keys, which serves as the
 * reference. Both return the index of the first key greater than the given time, or the key count
 * if there is none. Key lists with repeats, extreme values or broken order must give the same
 * index as the walk. A last case checks that a spline's evaluation agrees with the shared utility
 * function on the same intervals.
 */
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "curves/NaturalCubicSpline.h"
#include "curves/ParameterLookup.h"
#include "curves/SplineUtility.h"

namespace {

std::size_t Walk(const std::vector<float>& keys, float t) {
    std::size_t i = 0;
    // Written as a negated "greater" because NaN makes comparisons false: a NaN key is stepped
    // over, and a NaN time walks to the end. Using "<=" would stop at index 0 in both cases.
    while (i < keys.size() && !(keys[i] > t))
        ++i;
    return i;
}

void ExpectMatchesWalk(const std::vector<float>& keys, const char* name) {
    ParameterLookup lookup;
    lookup.Build(keys.data(), keys.size());
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> probes{-inf, inf, std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, -1e30f, 1e30f};
    // Probes the key itself and the nearest floats on either side, since an off-by-one shows up
    // exactly there.
    for (float key : keys) {
        probes.push_back(key);
        probes.push_back(std::nextafter(key, -inf));
        probes.push_back(std::nextafter(key, inf));
    }
    std::mt19937 rng(4);
    if (!keys.empty() && std::isfinite(keys.front()) && std::isfinite(keys.back())) {
        std::uniform_real_distribution<float> range(keys.front() - 1.0f, keys.back() + 1.0f);
        for (int i = 0; i < 500; ++i)
            probes.push_back(range(rng));
    }
    // A failed ASSERT leaves this helper but not the calling test, so the remaining key lists are
    // still checked.
    for (float t : probes)
        ASSERT_EQ(lookup.FirstGreater(t), Walk(keys, t)) << name << ", t = " << t;
}

TEST(ParameterLookup, MatchesTheWalkFromIndexZero) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> gap(0.0f, 2.0f);
    std::vector<float> clustered;
    float t = -3.0f;
    for (int i = 0; i < 300; ++i) {
        // Mostly tiny gaps with a few huge ones: very uneven cells; every fifth key repeats.
        t += i % 5 == 0 ? 0.0f : (i % 37 == 0 ? 1000.0f : gap(rng) * 1e-3f);
        clustered.push_back(t);
    }
    ExpectMatchesWalk(clustered, "clustered");
    ExpectMatchesWalk({}, "empty");
    ExpectMatchesWalk({2.0f}, "single");
    ExpectMatchesWalk({1.0f, 1.0f, 1.0f}, "all equal");
    ExpectMatchesWalk({0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f}, "clamped knots");
    ExpectMatchesWalk({-0.0f, 0.0f, 1e-40f, 1e-38f}, "signed zero and denormals");
    ExpectMatchesWalk({-3e38f, 0.0f, 3e38f}, "range overflows");
    ExpectMatchesWalk({0.0f, std::numeric_limits<float>::infinity()}, "infinite key");
    ExpectMatchesWalk({0.0f, 2.0f, 1.0f, 3.0f}, "out of order");
    ExpectMatchesWalk({0.0f, std::nanf(""), 1.0f}, "not a number");
}

TEST(ParameterLookup, SplineEvaluationMatchesTheUtilityRule) {
    std::vector<Vec3> points;
    std::vector<float> times;
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float t = 0.0f;
    for (int i = 0; i < 400; ++i) {
        points.emplace_back(unit(rng), unit(rng), unit(rng));
        times.push_back(t);
        // The added 1e-3 keeps the times strictly increasing, so the spline drops no points. After
        // the loop t lies past the last time, which makes t + 5 a probe beyond the end.
        t += i % 50 == 0 ? 30.0f : unit(rng) * 0.1f + 1e-3f;
    }
    NaturalCubicSpline spline(points, times);
    std::vector<float> probes{-1.0f, t + 5.0f};
    for (const auto& interval : spline.Intervals()) {
        probes.push_back(interval.t0);
        // The float just below a begin time belongs to the preceding interval, so each boundary is
        // tested from both sides.
        probes.push_back(std::nextafter(interval.t0, -1.0f));
    }
    for (int i = 0; i < 2000; ++i)
        probes.push_back(unit(rng) * t);
    for (float probe : probes)
        ASSERT_EQ(spline.Evaluate(probe), SplineUtility::Evaluate<Vec3>(spline.Intervals(), probe)) << probe;
}

}  // namespace
