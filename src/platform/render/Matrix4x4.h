#pragma once

#include <cmath>

#include "platform/Quat.h"
#include "platform/Vec3.h"

// A 4x4 float matrix in column-major order (m[column * 4 + row]), as OpenGL takes it. Points are columns:
// world = M * local.
struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    static Matrix4x4 Identity() { return {}; }

    Matrix4x4 operator*(const Matrix4x4& b) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                float s = 0.0f;
                for (int k = 0; k < 4; ++k)
                    s += at(row, k) * b.at(k, c);
                r.at(row, c) = s;
            }
        }
        return r;
    }

    // The point with w = 1, divided by the resulting w when that is not 1.
    Vec3 MultiplyPoint(const Vec3& p) const {
        float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
        float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
        float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        if (w != 1.0f && w != 0.0f)
            return {x / w, y / w, z / w};
        return {x, y, z};
    }
    Vec3 MultiplyVector(const Vec3& v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
    }

    static Matrix4x4 Translate(const Vec3& t) {
        Matrix4x4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static Matrix4x4 Scale(const Vec3& s) {
        Matrix4x4 r;
        r.at(0, 0) = s.x;
        r.at(1, 1) = s.y;
        r.at(2, 2) = s.z;
        return r;
    }
    static Matrix4x4 Rotate(const Quat& q) {
        Matrix4x4 r;
        Vec3 x = q * Vec3::Right();
        Vec3 y = q * Vec3::Up();
        Vec3 z = q * Vec3::Forward();
        r.SetColumn(0, x);
        r.SetColumn(1, y);
        r.SetColumn(2, z);
        return r;
    }
    // Translation * rotation * scale.
    static Matrix4x4 TRS(const Vec3& t, const Quat& q, const Vec3& s) {
        Matrix4x4 r = Rotate(q);
        r.SetColumn(0, r.Column(0) * s.x);
        r.SetColumn(1, r.Column(1) * s.y);
        r.SetColumn(2, r.Column(2) * s.z);
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }

    // A right-handed-to-clip perspective for a camera looking along +z (left-handed view space, as the
    // world's transforms use forward = +z): clip z runs -1 at near to +1 at far.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
        float f = 1.0f / std::tan(fovYDeg * 0.5f * Mathf::Deg2Rad);
        Matrix4x4 r;
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (zFar + zNear) / (zFar - zNear);
        r.at(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
        r.at(3, 2) = 1.0f;
        r.at(3, 3) = 0.0f;
        return r;
    }

    // Orthographic box of half sizes halfWidth x halfHeight looking along +z: clip z -1 at near, +1 at far.
    static Matrix4x4 Orthographic(float halfWidth, float halfHeight, float zNear, float zFar) {
        Matrix4x4 r;
        r.at(0, 0) = 1.0f / halfWidth;
        r.at(1, 1) = 1.0f / halfHeight;
        r.at(2, 2) = 2.0f / (zFar - zNear);
        r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }

    // World to view space for a camera at position with rotation (view x right, y up, z forward).
    static Matrix4x4 View(const Vec3& position, const Quat& rotation) {
        Quat inv = rotation.Inverse();
        Matrix4x4 r = Rotate(inv);
        Vec3 t = inv * (-position);
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }

    Vec3 Column(int c) const { return {at(0, c), at(1, c), at(2, c)}; }
    void SetColumn(int c, const Vec3& v) {
        at(0, c) = v.x;
        at(1, c) = v.y;
        at(2, c) = v.z;
    }
};
