/*
 * Fits the points by handing ErrorBoundedFit a callback that builds a Hermite cubic between two
 * point indices, then indexes the resulting intervals.
 */
#include "curves/CubicSpline.h"

#include "curves/ErrorBoundedFit.h"

CubicSpline::CubicSpline(const std::vector<Vec3>& points, float maxError) {
    ErrorBoundedFit::RequireFinite(points, maxError);
    std::vector<Vec3> velocities;
    if (points.size() >= 2)
        ErrorBoundedFit::Velocities(points, velocities);
    ErrorBoundedFit::Fit(points, maxError, intervals, [&](int b, int e) {
        return CreateInterval(points[b], points[e], velocities[b], velocities[e], static_cast<float>(b),
                              static_cast<float>(e));
    });
    IndexIntervals();
}

CubicSplineInterval3d CubicSpline::CreateInterval(const Vec3& p0, const Vec3& p1, const Vec3& v0,
                                                  const Vec3& v1, float t0, float t1) {
    // Must not be zero, since both coefficients divide by it.
    const float h = t1 - t0;
    // With s = t - t0, a2 and a3 make the cubic reach p1 with velocity v1 at s = h. For p0 = 0, p1
    // = 1, zero velocities and h = 2, they are 0.75 and -0.25, giving 3 - 2 = 1.
    Vec3 a2 = ((p1 - p0) * 3.0f / h - v0 * 2.0f - v1) / h;
    Vec3 a3 = ((p0 - p1) * 2.0f / h + v0 + v1) / (h * h);
    return CubicSplineInterval3d(a3, a2, v0, p0, t0, t1);
}
