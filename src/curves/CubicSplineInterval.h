#pragma once

#include <string>

#include <fmt/format.h>

#include "curves/CurveFormat.h"
#include "curves/ISplineInterval.h"
#include "platform/Vec3.h"

// Cubic piece ((a3*s + a2)*s + a1)*s + a0 with s = t - t0, bounded by t0 .. t1 (not clamped when
// evaluated).
template <typename T>
struct CubicSplineInterval {
    T a3{};
    T a2{};
    T a1{};
    T a0{};
    float t0 = 0.0f;
    float t1 = 0.0f;

    constexpr CubicSplineInterval() = default;
    constexpr CubicSplineInterval(T a3_, T a2_, T a1_, T a0_, float t0_, float t1_)
        : a3(a3_), a2(a2_), a1(a1_), a0(a0_), t0(t0_), t1(t1_) {}
    // A curve that stands still at p for the single instant t.
    constexpr CubicSplineInterval(T p, float t) : a0(p), t0(t), t1(t) {}

    constexpr float BeginT() const { return t0; }
    constexpr float EndT() const { return t1; }
    constexpr T Evaluate(float t) const {
        float s = t - t0;
        return ((a3 * s + a2) * s + a1) * s + a0;
    }
    constexpr T EvaluateDerivative(float t) const {
        float s = t - t0;
        return (a3 * 3.0f * s + a2 * 2.0f) * s + a1;
    }

    std::string ToString() const {
        return fmt::format("{}-{} {}t^3 + {}t^2 + {}t + {}", CurveFormat::Fixed(t0, 1),
                           CurveFormat::Fixed(t1, 1), CurveFormat::Fixed(a3, 3), CurveFormat::Fixed(a2, 3),
                           CurveFormat::Fixed(a1, 3), CurveFormat::Fixed(a0, 3));
    }
};

using CubicSplineInterval1d = CubicSplineInterval<float>;
using CubicSplineInterval3d = CubicSplineInterval<Vec3>;
static_assert(ISplineInterval<CubicSplineInterval1d, float>);
static_assert(ISplineInterval<CubicSplineInterval3d, Vec3>);
