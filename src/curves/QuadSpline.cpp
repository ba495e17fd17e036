/*
 * Fits quadratics over index ranges of the points: the lambda turns a range b to e into an
 * interval that starts with the velocity at b.
 */
#include "curves/QuadSpline.h"

#include "curves/ErrorBoundedFit.h"

QuadSpline::QuadSpline(const std::vector<Vec3>& points, float maxError) {
    ErrorBoundedFit::RequireFinite(points, maxError);
    std::vector<Vec3> velocities;
    if (points.size() >= 2)
        ErrorBoundedFit::Velocities(points, velocities);
    ErrorBoundedFit::Fit(points, maxError, intervals, [&](int b, int e) {
        return CreateInterval(points[b], points[e], velocities[b], static_cast<float>(b),
                              static_cast<float>(e));
    });
    IndexIntervals();
}

QuadSplineInterval3d QuadSpline::CreateInterval(const Vec3& p0, const Vec3& p1, const Vec3& v0, float t0,
                                                float t1) {
    const float h = t1 - t0;
    // Solves p0 + v0*h + a2*h*h = p1; h must not be zero. From 0 to 8 with v0 = 1, h = 2, a2 is
    // 1.5.
    Vec3 a2 = (p1 - p0 - v0 * h) / (h * h);
    return QuadSplineInterval3d(a2, v0, p0, t0, t1, t0);
}
