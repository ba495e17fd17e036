#pragma once

#include <vector>

#include "curves/CubicSplineInterval.h"
#include "curves/ISpline1d.h"
#include "curves/IntervalSpline.h"

// Scalar twin of NaturalCubicSpline.
class NaturalCubicSpline1 : public IntervalSpline<float, CubicSplineInterval1d> {
public:
    // As NaturalCubicSpline: points of non-increasing time are dropped in place. Throws CurveError when a
    // point or time is not finite.
    NaturalCubicSpline1(std::vector<float>& points, std::vector<float>& times);
    // The same for lists the caller no longer needs.
    NaturalCubicSpline1(std::vector<float>&& points, std::vector<float>&& times)
        : NaturalCubicSpline1(points, times) {}

    static constexpr const char* kPointsMessage = "NaturalCubicSpline1 points must be finite.";
    static constexpr const char* kTimesMessage = "NaturalCubicSpline1 times must be finite.";
};
