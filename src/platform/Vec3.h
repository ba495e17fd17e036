/*
 * Provides the 3D vector arithmetic that positions, directions and scales are computed with.
 * Operators and helpers return new values, apart from the compound assignments and the mutable
 * index, which change the vector in place. Helpers that divide by a vector's length first test for
 * a tiny one and return a fixed result, while the plain division operators leave a zero divisor to
 * the caller.
 */
#pragma once

#include <cmath>

#include "platform/Mathf.h"

// Three 32-bit floats. World space is in world units with y up.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Exact comparison of each component: 0 equals -0, and a vector holding a NaN is not even
    // equal to itself.
    constexpr bool operator==(const Vec3&) const = default;

    // There is no range check: any index other than 0 or 1 reaches z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Unit vector in the same direction; a vector of length 1e-5 or less becomes zero.
    Vec3 Normalized() const {
        float m = Magnitude();
        return m > Mathf::NormalizeThreshold ? *this / m : Vec3{};
    }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: Right() crossed with Up() gives Forward(), and
    // swapping them gives Back().
    static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Magnitude(); }
    static Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t may lie outside 0 to 1 and then extrapolates: from x = 0 to x = 10, t = 1.5 gives 15,
    // where Lerp stops at 10.
    static constexpr Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vec3 Project(const Vec3& v, const Vec3& onNormal) {
        float sq = onNormal.SqrMagnitude();
        // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0)
        // projected on (2, 0, 0) is (2, 0, 0) * (6 / 4) = (3, 0, 0). A normal too short to give a
        // direction yields zero, so ProjectOnPlane then returns v unchanged.
        return sq < Mathf::Epsilon ? Vec3{} : onNormal * (Dot(v, onNormal) / sq);
    }
    static Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }
    // Unsigned angle between two vectors in degrees.
    static float Angle(const Vec3& a, const Vec3& b) {
        // The product of both lengths, taken with a single square root.
        float d = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
        if (d < 1e-15f)
            return 0.0f;
        // Rounding can push the cosine of parallel vectors slightly past 1, where acos would
        // return NaN; the clamp prevents that.
        return std::acos(Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    static Vec3 Min(const Vec3& a, const Vec3& b) {
        // fmin passes over a NaN when the other operand is a number, so one bad component does not
        // spread.
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static Vec3 Max(const Vec3& a, const Vec3& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}
