#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "curves/CubicSplineInterval.h"
#include "curves/FiniteInput.h"
#include "curves/LinearEquation.h"

// The interpolating cubic spline with natural ends (zero second derivative at both ends), shared by
// NaturalCubicSpline (Vec3) and NaturalCubicSpline1 (float).
class NaturalCubicFit {
public:
    // Throws CurveError with the given message unless the points and times that pair up are finite.
    template <typename T>
    static void RequireFinite(const std::vector<T>& points, const std::vector<float>& times,
                              const char* pointsMessage, const char* timesMessage) {
        const std::size_t count = std::min(points.size(), times.size());
        FiniteInput::Require(points, count, pointsMessage);
        FiniteInput::Require(times, count, timesMessage);
    }

    // Keeps, in place and in order, only the points whose time is strictly greater than every earlier
    // time; returns how many survive (they fill the first entries of both lists; later entries are left
    // as they were and the lists are not shortened).
    template <typename T>
    static std::size_t KeepIncreasingTimes(std::vector<T>& points, std::vector<float>& times) {
        const std::size_t count = std::min(points.size(), times.size());
        float maxTime = std::numeric_limits<float>::lowest();
        std::size_t m = 0;
        for (std::size_t i = 0; i < count; ++i) {
            float time = times[i];
            points[m] = points[i];
            times[m] = time;
            if (time > maxTime) {
                maxTime = time;
                ++m;
            }
        }
        return m;
    }

    // Appends the intervals through the first m points (times strictly increasing) to out. One point
    // gives the point interval at parameter 0; none gives nothing.
    template <typename T>
    static void Build(const std::vector<T>& points, const std::vector<float>& times, std::size_t m,
                      std::vector<CubicSplineInterval<T>>& out) {
        if (m == 0)
            return;
        if (m == 1) {
            out.emplace_back(points[0], 0.0f);
            return;
        }
        std::vector<float> matrix(3 * m, 0.0f);
        std::vector<T> rhs(m, T{});
        matrix[1] = 1.0f;
        matrix[3 * (m - 1) + 1] = 1.0f;
        for (std::size_t i = 1; i + 1 < m; ++i) {
            float hPrev = times[i] - times[i - 1];
            float hNext = times[i + 1] - times[i];
            matrix[3 * i] = hPrev;
            matrix[3 * i + 1] = 2.0f * (hPrev + hNext);
            matrix[3 * i + 2] = hNext;
            rhs[i] = ((points[i + 1] - points[i]) / hNext - (points[i] - points[i - 1]) / hPrev) * 3.0f;
        }
        std::vector<T> c(m, T{});
        LinearEquation::SolveTridiagonal(matrix, rhs, c);

        out.reserve(out.size() + m - 1);
        for (std::size_t i = 0; i + 1 < m; ++i) {
            out.push_back(CreateInterval(points[i], points[i + 1], c[i], c[i + 1], times[i], times[i + 1]));
        }
    }

    // The cubic from p0 at t0 to p1 at t1 with quadratic coefficients (half second derivatives) c0, c1.
    template <typename T>
    static CubicSplineInterval<T> CreateInterval(const T& p0, const T& p1, const T& c0, const T& c1, float t0,
                                                 float t1) {
        const float h = t1 - t0;
        T a3 = (c1 - c0) / (3.0f * h);
        T a1 = (p1 - p0) / h - (c0 * 2.0f + c1) * h / 3.0f;
        return CubicSplineInterval<T>(a3, c0, a1, p0, t0, t1);
    }
};
