/*
 * Builds the scalar spline in a fixed order: finiteness check before the lists are edited,
 * compaction, fitting of the survivors, indexing.
 */
#include "curves/NaturalCubicSpline1.h"

#include "curves/NaturalCubicFit.h"

NaturalCubicSpline1::NaturalCubicSpline1(std::vector<float>& points, std::vector<float>& times) {
    NaturalCubicFit::RequireFinite(points, times, kPointsMessage, kTimesMessage);
    std::size_t m = NaturalCubicFit::KeepIncreasingTimes(points, times);
    NaturalCubicFit::Build(points, times, m, intervals);
    IndexIntervals();
}
