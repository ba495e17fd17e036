#pragma once

// Timing helpers of the benchmarks that time whole episodes step by step (bench_physics_step,
// bench_fighters_step): steps timed with a steady clock, a figure taken as the median over episodes.

#include <algorithm>
#include <chrono>
#include <vector>

namespace episode_timing {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace episode_timing
