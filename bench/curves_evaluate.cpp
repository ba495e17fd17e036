// Interval spline evaluation: binary search against the walk from index 0, and sampling in one
// forward pass against evaluating every sample on its own.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "curves/NaturalCubicSpline.h"
#include "curves/SplineUtility.h"

namespace {

// Builds a spline through intervals + 1 random points with knots starting at time 0. The fixed
// seed gives each benchmark the same curve for a given size, so their times can be compared.
NaturalCubicSpline MakeSpline(int intervals) {
    std::vector<Vec3> points;
    std::vector<float> times;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    float t = 0.0f;
    for (int i = 0; i <= intervals; ++i) {
        points.emplace_back(unit(rng), unit(rng), unit(rng));
        times.push_back(t);
        // Each gap lies between 0.5 and 1, so knot times strictly increase and average about 0.75
        // per interval.
        t += 0.5f + 0.5f * std::fabs(unit(rng));
    }
    return NaturalCubicSpline(points, times);
}

std::vector<float> Probes(const NaturalCubicSpline& spline) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> range(spline.BeginTime(), spline.EndTime());
    // The size must stay a power of two: the benchmarks wrap their index with & 4095.
    std::vector<float> probes(4096);
    for (float& p : probes)
        p = range(rng);
    return probes;
}

// The straightforward rule: walk from index 0 to the first interval whose BeginT exceeds t.
Vec3 WalkEvaluate(const std::vector<CubicSplineInterval3d>& intervals, float t) {
    std::size_t i = 0;
    // Stops one past the interval that holds t. With BeginT values 0, 0.7 and 1.5 and t = 0.9 it
    // ends at i = 2, and interval 1 is evaluated.
    while (i < intervals.size() && !(intervals[i].BeginT() > t))
        ++i;
    // t lies before the first knot: the curve is held at its start, which is time 0 in
    // MakeSpline's splines. The list must not be empty.
    if (i == 0)
        return intervals[0].Evaluate(0.0f);
    if (i < intervals.size())
        return intervals[i - 1].Evaluate(t);
    // No interval begins after t, so it belongs to the last one or lies beyond the curve, where it
    // is held at EndT.
    const auto& last = intervals.back();
    return last.Evaluate(t > last.EndT() ? last.EndT() : t);
}

void BM_EvaluateBinarySearch(benchmark::State& state) {
    NaturalCubicSpline spline = MakeSpline(static_cast<int>(state.range(0)));
    std::vector<float> probes = Probes(spline);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spline.Evaluate(probes[k]));
        k = (k + 1) & 4095;
    }
}
BENCHMARK(BM_EvaluateBinarySearch)->Arg(10)->Arg(100)->Arg(1000);

void BM_EvaluateLinearWalk(benchmark::State& state) {
    NaturalCubicSpline spline = MakeSpline(static_cast<int>(state.range(0)));
    std::vector<float> probes = Probes(spline);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WalkEvaluate(spline.Intervals(), probes[k]));
        k = (k + 1) & 4095;
    }
}
BENCHMARK(BM_EvaluateLinearWalk)->Arg(10)->Arg(100)->Arg(1000);

// Sampling 1000 intervals at ten samples per interval into a reused list.
void BM_SampleForwardPass(benchmark::State& state) {
    NaturalCubicSpline spline = MakeSpline(1000);
    // Ten samples per interval is an average: the step is about 0.075, so a gap of 0.5 gets six or
    // seven samples and a gap of 1 about thirteen.
    const float step = (spline.EndTime() - spline.BeginTime()) / 10000.0f;
    std::vector<Vec3> samples;
    for (auto _ : state) {
        spline.Evaluate(samples, step);
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["samples"] = static_cast<double>(samples.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_SampleForwardPass);

// Reference: evaluate every sample parameter on its own (binary search each) into a new list.
void BM_SamplePerPointEvaluate(benchmark::State& state) {
    NaturalCubicSpline spline = MakeSpline(1000);
    const float step = (spline.EndTime() - spline.BeginTime()) / 10000.0f;
    const float end = spline.EndTime();
    std::size_t count = 0;
    for (auto _ : state) {
        // Declared inside the loop so that growing the list from empty is part of the measured
        // cost.
        std::vector<Vec3> samples;
        // Starting at 0 relies on MakeSpline's first knot. Repeated addition rounds, so the number
        // of samples can differ slightly from 10001.
        for (float t = 0.0f; t <= end; t += step)
            samples.push_back(spline.Evaluate(t));
        count = samples.size();
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["samples"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_SamplePerPointEvaluate);

}  // namespace

BENCHMARK_MAIN();
