// B-spline evaluation: the order + 1 basis functions of t's span against the plain recursion summed
// over every control value; rebuilding in place against constructing a new spline.
#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "curves/BSpline3d.h"

namespace {

struct Input {
    std::vector<Vec3> values;
    std::vector<float> times;
};

Input MakeInput(int count) {
    Input input;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    float t = 0.0f;
    for (int i = 0; i < count; ++i) {
        input.values.emplace_back(unit(rng), unit(rng), unit(rng));
        input.times.push_back(t);
        t += 0.1f + 0.05f * std::fabs(unit(rng));
    }
    return input;
}

// Random parameters over the knot range, or (sorted) in increasing order as the stroke and trail
// code evaluates them.
std::vector<float> Probes(const BSpline3d& spline, bool sorted) {
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> range(spline.BeginTime(), spline.EndTime());
    std::vector<float> probes(1024);
    for (float& p : probes)
        p = range(rng);
    if (sorted)
        std::sort(probes.begin(), probes.end());
    return probes;
}

void BM_BSplineSpanEvaluate(benchmark::State& state) {
    Input input = MakeInput(static_cast<int>(state.range(1)));
    BSpline3d spline(input.values, input.times, static_cast<int>(state.range(0)), false);
    std::vector<float> probes = Probes(spline, state.range(2) != 0);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spline.Evaluate(probes[k]));
        k = (k + 1) & 1023;
    }
}
BENCHMARK(BM_BSplineSpanEvaluate)
    ->ArgNames({"order", "values", "sorted"})
    ->Args({2, 50, 0})
    ->Args({2, 50, 1})
    ->Args({3, 50, 0});

// Reference: every control value times its basis function by the plain Cox-de Boor recursion.
void BM_BSplineFullRecursionSum(benchmark::State& state) {
    Input input = MakeInput(static_cast<int>(state.range(1)));
    BSpline3d spline(input.values, input.times, static_cast<int>(state.range(0)), false);
    std::vector<float> probes = Probes(spline, state.range(2) != 0);
    std::size_t k = 0;
    for (auto _ : state) {
        const float t = probes[k];
        Vec3 sum;
        for (std::size_t j = 0; j < spline.Points().size(); ++j) {
            sum += spline.Points()[j] * spline.CalcBasis(static_cast<int>(j), t);
        }
        benchmark::DoNotOptimize(sum);
        k = (k + 1) & 1023;
    }
}
BENCHMARK(BM_BSplineFullRecursionSum)
    ->ArgNames({"order", "values", "sorted"})
    ->Args({2, 50, 0})
    ->Args({2, 50, 1})
    ->Args({3, 50, 0});

// The sword trail's per-frame work: rebuild a 30-value order-2 spline and sample it.
void BM_TrailRebuildInPlace(benchmark::State& state) {
    Input input = MakeInput(30);
    BSpline3d spline(input.values, input.times, 2, false);
    std::vector<Vec3> samples;
    for (auto _ : state) {
        spline.Reset(input.values, input.times, 2, false);
        spline.Evaluate(samples, 0.05f);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_TrailRebuildInPlace);

void BM_TrailConstructNew(benchmark::State& state) {
    Input input = MakeInput(30);
    for (auto _ : state) {
        BSpline3d spline(input.values, input.times, 2, false);
        std::vector<Vec3> samples;
        spline.Evaluate(samples, 0.05f);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_TrailConstructNew);

}  // namespace

BENCHMARK_MAIN();
