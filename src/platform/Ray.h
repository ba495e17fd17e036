#pragma once

#include "platform/Vec3.h"

// A half line: an origin and a unit direction (a zero direction stays zero).
struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};

    constexpr Ray() = default;
    Ray(const Vec3& origin_, const Vec3& direction_) : origin(origin_), direction(direction_.Normalized()) {}

    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};
