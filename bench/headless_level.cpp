// A whole headless level (loading, the drawing frames simulated as fast as possible, play, the judge wait)
// on the shipped first level with a chest stroke, on one core. Counters:
//   x_real_time             simulated game seconds over wall seconds
//   x_real_time_cpu         the same over the game thread's CPU seconds (what an unloaded core would give)
//   allocs_per_fixed_step   heap allocations (malloc counted) of the game thread inside the game's fixed
//                           steps, steady state: every fixed step after the first second of the level
//   fixed_steps_allocating  how many of those steps allocated at all, per level
//   other_threads_allocs_per_fixed_step
//                           allocations of other threads (the sound loader) while those steps ran: they
//                           never hold up a step, so they are shown apart
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "game/LevelSimulator.h"
#include "game/StrokeScript.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/physics/PhysicsWorld.h"

#include "AllocationCounter.h"

namespace {

// The level settles (scene loaded, routines and pools started) within its first second.
constexpr double kSteadyAfterSeconds = 1.0;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Allocations inside the fixed steps of one level run, and the settings the run stepped with.
struct FixedStepWatch {
    bool armed = false;
    long long before = 0;
    long long beforeAll = 0;
    long long steps = 0;
    long long allocations = 0;
    long long otherThreads = 0;
    long long allocatingSteps = 0;
    double gameSeconds = 0.0;
    float fixedDeltaTime = 0.0f;
    PhysicsWorld::Settings physics;
    // STROKEBLADE_ALLOC_TRACE set: a backtrace of every allocation counted here.
    bool trace = std::getenv("STROKEBLADE_ALLOC_TRACE") != nullptr;

    void Before() {
        armed = Time::time() >= kSteadyAfterSeconds;
        if (!armed)
            return;
        g_traceAllocations = trace;
        beforeAll = g_allocations.load();
        before = t_threadAllocations;
    }
    void After() {
        gameSeconds = Time::time();
        fixedDeltaTime = Time::fixedDeltaTime();
        physics = PhysicsWorld::Current().settings();
        if (!armed)
            return;
        g_traceAllocations = false;
        const long long n = t_threadAllocations - before;
        ++steps;
        allocations += n;
        otherThreads += g_allocations.load() - beforeAll - n;
        allocatingSteps += n > 0 ? 1 : 0;
    }
};

void BM_HeadlessLevel(benchmark::State& state) {
    Log::SetStderrEnabled(false);
    std::filesystem::path data = std::filesystem::temp_directory_path() / "strokeblade-bench-level";
    std::filesystem::create_directories(data);
    FixedStepWatch counted;
    LevelSimulator::Options options;
    options.dataDir = data.string();
    options.beforeFixedStep = [&](const Main&) { counted.Before(); };
    options.fixedStepObserver = [&](const Main&) {
        counted.After();
        return true;
    };
    LevelSimulator sim(options);
    const std::vector<Vec2> stroke = *StrokeScript::BuiltIn("chest", options.width, options.height);
    double gameSeconds = 0.0;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    std::string levelName;
    for (auto _ : state) {
        counted.gameSeconds = 0.0;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        LevelSimulator::Result r = sim.Play(0, stroke);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        gameSeconds += counted.gameSeconds;
        levelName = r.levelName;
        benchmark::DoNotOptimize(r.outcome);
    }
    const double levels = static_cast<double>(state.iterations());
    const PhysicsWorld::Settings& physics = counted.physics;
    state.SetLabel(fmt::format(
        "{} with the chest stroke, one core, {} substep(s) x {} iterations ({} once judged), dt {} s", levelName,
        physics.substeps, physics.solverIterations, physics.settlingSolverIterations, counted.fixedDeltaTime));
    state.counters["game_seconds_per_level"] = gameSeconds / levels;
    state.counters["x_real_time"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
    state.counters["x_real_time_cpu"] = cpuSeconds > 0.0 ? gameSeconds / cpuSeconds : 0.0;
    state.counters["allocs_per_fixed_step"] =
        counted.steps > 0 ? static_cast<double>(counted.allocations) / static_cast<double>(counted.steps)
                          : 0.0;
    state.counters["other_threads_allocs_per_fixed_step"] =
        counted.steps > 0 ? static_cast<double>(counted.otherThreads) / static_cast<double>(counted.steps)
                          : 0.0;
    state.counters["fixed_steps_allocating"] = static_cast<double>(counted.allocatingSteps) / levels;
    state.counters["substeps"] = physics.substeps;
    state.counters["solver_iterations"] = physics.solverIterations;
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    Log::SetStderrEnabled(true);
}
BENCHMARK(BM_HeadlessLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
