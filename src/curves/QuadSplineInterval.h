#pragma once

#include <string>

#include <fmt/format.h>

#include "curves/CurveFormat.h"
#include "curves/ISplineInterval.h"
#include "platform/Vec3.h"

// Quadratic piece a0 + s*(a2*s + a1) expanded around tCenter (s = t - tCenter), bounded by t0 .. t1.
// tCenter may lie anywhere; evaluation is not clamped to the bounds.
template <typename T>
struct QuadSplineInterval {
    T a2{};
    T a1{};
    T a0{};
    float t0 = 0.0f;
    float t1 = 0.0f;
    float tCenter = 0.0f;

    constexpr QuadSplineInterval() = default;
    constexpr QuadSplineInterval(T a2_, T a1_, T a0_, float t0_, float t1_, float tCenter_)
        : a2(a2_), a1(a1_), a0(a0_), t0(t0_), t1(t1_), tCenter(tCenter_) {}
    // A curve that stands still at p for the single instant t.
    constexpr QuadSplineInterval(T p, float t) : a0(p), t0(t), t1(t), tCenter(t) {}

    constexpr float BeginT() const { return t0; }
    constexpr float EndT() const { return t1; }
    constexpr T Evaluate(float t) const {
        float s = t - tCenter;
        return a0 + (a2 * s + a1) * s;
    }
    constexpr T EvaluateDerivative(float t) const {
        float s = t - tCenter;
        return a1 + a2 * 2.0f * s;
    }

    // tCenter is not printed.
    std::string ToString() const {
        return fmt::format("{}-{} {}t^2 + {}t + {}", CurveFormat::Fixed(t0, 1), CurveFormat::Fixed(t1, 1),
                           CurveFormat::Fixed(a2, 3), CurveFormat::Fixed(a1, 3), CurveFormat::Fixed(a0, 3));
    }
};

using QuadSplineInterval1d = QuadSplineInterval<float>;
using QuadSplineInterval3d = QuadSplineInterval<Vec3>;
static_assert(ISplineInterval<QuadSplineInterval1d, float>);
static_assert(ISplineInterval<QuadSplineInterval3d, Vec3>);
