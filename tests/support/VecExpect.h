#pragma once

#include <gtest/gtest.h>

#include "platform/Vec3.h"

// Component-wise closeness of two vectors, reported per component.
inline void ExpectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
