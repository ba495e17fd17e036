// Natural cubic spline construction cost per point at growing sizes; copying the input lists (which
// any construction must at least read) is the baseline.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "curves/NaturalCubicSpline.h"

namespace {

struct Input {
    std::vector<Vec3> points;
    std::vector<float> times;
};

Input MakeInput(int count) {
    Input input;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    float t = 0.0f;
    for (int i = 0; i < count; ++i) {
        input.points.emplace_back(unit(rng), unit(rng), unit(rng));
        input.times.push_back(t);
        t += 0.2f + std::fabs(unit(rng));
    }
    return input;
}

void PerPoint(benchmark::State& state, int count) {
    state.counters["per_point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NaturalCubicConstruct(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Input input = MakeInput(count);
    std::vector<Vec3> points;
    std::vector<float> times;
    for (auto _ : state) {
        // The constructor drops points in place, so it gets fresh copies, as the locus code passes.
        points = input.points;
        times = input.times;
        NaturalCubicSpline spline(points, times);
        benchmark::DoNotOptimize(spline.Intervals().data());
    }
    PerPoint(state, count);
}
BENCHMARK(BM_NaturalCubicConstruct)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_CopyInputsBaseline(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Input input = MakeInput(count);
    std::vector<Vec3> points;
    std::vector<float> times;
    for (auto _ : state) {
        points = input.points;
        times = input.times;
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(times.data());
    }
    PerPoint(state, count);
}
BENCHMARK(BM_CopyInputsBaseline)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
