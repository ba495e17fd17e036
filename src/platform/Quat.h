#pragma once

#include <cmath>

#include "platform/Vec3.h"

// A unit quaternion rotation (x, y, z imaginary, w real).
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }

    // Composition: (a * b) rotates by b first, then by a.
    constexpr Quat operator*(const Quat& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Vec3 operator*(const Vec3& v) const { return Rotate(v); }
    constexpr bool operator==(const Quat&) const = default;

    Vec3 Rotate(const Vec3& v) const {
        Vec3 q{x, y, z};
        Vec3 t = Vec3::Cross(q, v) * 2.0f;
        return v + t * w + Vec3::Cross(q, t);
    }
    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    Quat Inverse() const {
        float n = x * x + y * y + z * z + w * w;
        if (n <= 0.0f)
            return Identity();
        return {-x / n, -y / n, -z / n, w / n};
    }
    float Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    // Unit length; a quaternion too short to normalise becomes the identity.
    Quat Normalized() const {
        float n = Length();
        if (!(n > Mathf::Epsilon))
            return Identity();
        return {x / n, y / n, z / n, w / n};
    }
    bool IsFinite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
    }

    static constexpr float Dot(const Quat& a, const Quat& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // Rotation by angleRad radians about axis (any length; zero gives the identity).
    static Quat AngleAxisRad(float angleRad, const Vec3& axis) {
        Vec3 n = axis.Normalized();
        if (n.SqrMagnitude() == 0.0f)
            return Identity();
        float s = std::sin(angleRad * 0.5f);
        return {n.x * s, n.y * s, n.z * s, std::cos(angleRad * 0.5f)};
    }
    // Rotation by angleDeg degrees about axis.
    static Quat AngleAxis(float angleDeg, const Vec3& axis) {
        return AngleAxisRad(angleDeg * Mathf::Deg2Rad, axis);
    }
    // Rotation about z, then x, then y, in degrees.
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) *
               AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(const Vec3& deg) { return Euler(deg.x, deg.y, deg.z); }

    // Angle (radians) and unit axis of this rotation; the identity gives angle 0 about x.
    void ToAngleAxisRad(float& angleRad, Vec3& axis) const {
        Quat q = w < 0.0f ? Quat{-x, -y, -z, -w} : *this;
        float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        if (s < 1e-7f) {
            angleRad = 0.0f;
            axis = Vec3::Right();
            return;
        }
        angleRad = 2.0f * std::atan2(s, q.w);
        axis = Vec3{q.x / s, q.y / s, q.z / s};
    }

    // Shortest rotation that turns direction from into direction to.
    static Quat FromToRotation(const Vec3& from, const Vec3& to) {
        Vec3 a = from.Normalized();
        Vec3 b = to.Normalized();
        if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f)
            return Identity();
        float d = Vec3::Dot(a, b);
        if (d < -0.999999f) {
            Vec3 axis = Vec3::Cross(Vec3::Right(), a);
            if (axis.SqrMagnitude() < 1e-6f)
                axis = Vec3::Cross(Vec3::Up(), a);
            return AngleAxisRad(Mathf::Pi, axis);
        }
        Vec3 c = Vec3::Cross(a, b);
        return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
    }

    // Rotation whose forward (+z) is forward and whose up is as close to up as possible.
    static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up()) {
        Vec3 f = forward.Normalized();
        if (f.SqrMagnitude() == 0.0f)
            return Identity();
        Vec3 r = Vec3::Cross(up, f).Normalized();
        if (r.SqrMagnitude() == 0.0f)
            return FromToRotation(Vec3::Forward(), f);
        Vec3 u = Vec3::Cross(f, r);
        // Rotation matrix with columns r, u, f to quaternion.
        float m00 = r.x, m01 = u.x, m02 = f.x;
        float m10 = r.y, m11 = u.y, m12 = f.y;
        float m20 = r.z, m21 = u.z, m22 = f.z;
        float trace = m00 + m11 + m22;
        Quat q;
        if (trace > 0.0f) {
            float s = std::sqrt(trace + 1.0f) * 2.0f;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        return q.Normalized();
    }

    // Spherical interpolation along the shorter arc, t clamped to [0, 1].
    static Quat Slerp(const Quat& a, const Quat& b, float t) {
        t = Mathf::Clamp01(t);
        Quat c = b;
        float d = Dot(a, b);
        if (d < 0.0f) {
            d = -d;
            c = {-b.x, -b.y, -b.z, -b.w};
        }
        if (d > 0.9995f) {
            return Quat{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t,
                        a.w + (c.w - a.w) * t}
                .Normalized();
        }
        float theta = std::acos(d);
        float s = std::sin(theta);
        float wa = std::sin((1.0f - t) * theta) / s;
        float wb = std::sin(t * theta) / s;
        return {a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb};
    }

    // Angle between two rotations in degrees.
    static float Angle(const Quat& a, const Quat& b) {
        float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
        return d > 0.999999f ? 0.0f : 2.0f * std::acos(Mathf::Clamp(d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
};
