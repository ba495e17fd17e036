#include "curves/NaturalCubicSpline.h"

#include "curves/FiniteInput.h"
#include "curves/NaturalCubicFit.h"

NaturalCubicSpline::NaturalCubicSpline(std::vector<Vec3>& points, std::vector<float>& times) {
    NaturalCubicFit::RequireFinite(points, times, kPointsMessage, kTimesMessage);
    std::size_t m = NaturalCubicFit::KeepIncreasingTimes(points, times);
    NaturalCubicFit::Build(points, times, m, intervals);
    IndexIntervals();
}

NaturalCubicSpline::NaturalCubicSpline(const std::vector<Vec3>& points) {
    FiniteInput::Require(points, kPointsMessage);
    // Index times strictly increase, so no point is dropped and the caller's list can be read directly.
    std::vector<float> times(points.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = static_cast<float>(i);
    NaturalCubicFit::Build(points, times, points.size(), intervals);
    IndexIntervals();
}
