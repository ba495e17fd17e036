// Headless levels per second for a full level (drawing frames simulated as fast as possible, play, judge
// wait), on the shipped first level with a chest stroke, reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/LevelSimulator.h"
#include "game/StrokeScript.h"
#include "platform/Log.h"

namespace {

void BM_HeadlessLevel(benchmark::State& state) {
    Log::SetStderrEnabled(false);
    std::filesystem::path data = std::filesystem::temp_directory_path() / "strokeblade-bench-level";
    std::filesystem::create_directories(data);
    LevelSimulator::Options options;
    options.dataDir = data.string();
    LevelSimulator sim(options);
    std::vector<Vec2> stroke = *StrokeScript::BuiltIn("chest", options.width, options.height);
    double gameSeconds = 0.0;
    for (auto _ : state) {
        LevelSimulator::Result r = sim.Play(0, stroke);
        gameSeconds += r.frames / 60.0;
        benchmark::DoNotOptimize(r.outcome);
    }
    state.counters["game_seconds_per_level"] =
        benchmark::Counter(gameSeconds / static_cast<double>(state.iterations()));
    // Game seconds simulated per wall-clock second: the multiple of real time.
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    Log::SetStderrEnabled(true);
}
BENCHMARK(BM_HeadlessLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
