#pragma once

#include <vector>

#include "curves/CubicSplineInterval.h"
#include "curves/ISpline3d.h"
#include "curves/IntervalSpline.h"

// Error-bounded fit of cubic Hermite intervals through points parameterised by index (point k at
// t = k): each interval matches position and velocity at both of its end points, and every point it
// skips lies within maxError (Euclidean distance) of it.
class CubicSpline : public IntervalSpline<Vec3, CubicSplineInterval3d> {
public:
    // A single point gives its point interval at 0; no point gives one all-zero interval. Throws
    // CurveError for a point that is not finite or a NaN maxError.
    CubicSpline(const std::vector<Vec3>& points, float maxError);

    // The Hermite cubic with value p0 and velocity v0 at t0, value p1 and velocity v1 at t1.
    static CubicSplineInterval3d CreateInterval(const Vec3& p0, const Vec3& p1, const Vec3& v0,
                                                const Vec3& v1, float t0, float t1);
};
