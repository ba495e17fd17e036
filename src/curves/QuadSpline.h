#pragma once

#include <vector>

#include "curves/ISpline3d.h"
#include "curves/IntervalSpline.h"
#include "curves/QuadSplineInterval.h"

// Error-bounded fit of quadratic intervals through points parameterised by index (point k at t = k):
// each interval matches position and velocity at its start and position at its end, and every point
// it skips lies within maxError of it.
class QuadSpline : public IntervalSpline<Vec3, QuadSplineInterval3d> {
public:
    // A single point gives its point interval at 0; no point gives one all-zero interval. Throws
    // CurveError for a point that is not finite or a NaN maxError.
    QuadSpline(const std::vector<Vec3>& points, float maxError);

    // The quadratic with value p0 and velocity v0 at t0 and value p1 at t1, expanded around t0.
    static QuadSplineInterval3d CreateInterval(const Vec3& p0, const Vec3& p1, const Vec3& v0, float t0,
                                               float t1);
};
