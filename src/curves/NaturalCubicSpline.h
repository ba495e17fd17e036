#pragma once

#include <vector>

#include "curves/CubicSplineInterval.h"
#include "curves/ISpline3d.h"
#include "curves/IntervalSpline.h"

// Interpolating cubic spline through points in space with natural ends: one cubic interval between
// each pair of neighbouring points, continuous in value, slope and curvature.
class NaturalCubicSpline : public IntervalSpline<Vec3, CubicSplineInterval3d> {
public:
    // points[i] is reached at times[i]. Points whose time is not strictly greater than every earlier
    // time are dropped in place: afterwards the first IntervalCount() + 1 entries of both lists hold
    // the survivors (later entries unchanged, lists not shortened). A single surviving point gives a
    // curve standing still at it at parameter 0; no point gives a spline without intervals.
    // Throws CurveError when a point or time is not finite (NaN or infinite).
    NaturalCubicSpline(std::vector<Vec3>& points, std::vector<float>& times);
    // The same for lists the caller no longer needs.
    NaturalCubicSpline(std::vector<Vec3>&& points, std::vector<float>&& times)
        : NaturalCubicSpline(points, times) {}
    // Times 0, 1, 2, ... (each point's index).
    explicit NaturalCubicSpline(const std::vector<Vec3>& points);

    static constexpr const char* kPointsMessage = "NaturalCubicSpline points must be finite.";
    static constexpr const char* kTimesMessage = "NaturalCubicSpline times must be finite.";
};
