/*
 * A small value type for planar arithmetic, whose operators work on each component and whose
 * length-based helpers build on SqrMagnitude().
 */
#pragma once

#include <cmath>

#include "platform/Mathf.h"

// Two 32-bit floats: screen positions (pixels, origin bottom left) and planar vectors.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Compares components exactly, without a tolerance, so results that differ by rounding are
    // unequal.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec2 Normalized() const {
        float m = Magnitude();
        // Vectors at or below the threshold become zero, which avoids dividing by a length of zero
        // or nearly so.
        return m > Mathf::NormalizeThreshold ? *this / m : Vec2{};
    }

    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) {
        // Values of t outside 0 to 1 stop at the ends: t = 1.5 gives the same result as t = 1.
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}
