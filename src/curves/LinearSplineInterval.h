#pragma once

#include <string>

#include <fmt/format.h>

#include "curves/CurveFormat.h"
#include "curves/ISplineInterval.h"
#include "platform/Vec3.h"

// Straight piece a1*s + a0 with s = t - t0, bounded by t0 .. t1 (not clamped when evaluated).
template <typename T>
struct LinearSplineInterval {
    T a1{};
    T a0{};
    float t0 = 0.0f;
    float t1 = 0.0f;

    constexpr LinearSplineInterval() = default;
    constexpr LinearSplineInterval(T a1_, T a0_, float t0_, float t1_) : a1(a1_), a0(a0_), t0(t0_), t1(t1_) {}
    // A curve that stands still at p for the single instant t.
    constexpr LinearSplineInterval(T p, float t) : a0(p), t0(t), t1(t) {}

    constexpr float BeginT() const { return t0; }
    constexpr float EndT() const { return t1; }
    constexpr T Evaluate(float t) const { return a1 * (t - t0) + a0; }
    constexpr T EvaluateDerivative(float) const { return a1; }

    std::string ToString() const {
        return fmt::format("{}-{} {}t + {}", CurveFormat::Fixed(t0, 1), CurveFormat::Fixed(t1, 1),
                           CurveFormat::Fixed(a1, 3), CurveFormat::Fixed(a0, 3));
    }
};

using LinearSplineInterval1d = LinearSplineInterval<float>;
using LinearSplineInterval3d = LinearSplineInterval<Vec3>;
static_assert(ISplineInterval<LinearSplineInterval1d, float>);
static_assert(ISplineInterval<LinearSplineInterval3d, Vec3>);
