/*
 * Supplies the vector comparison shared by the curve tests, as a result object that EXPECT_TRUE
 * can print.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/Vec3.h"

// Vec3 comparison with a per-component tolerance, reporting the vectors on failure.
inline ::testing::AssertionResult Vec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    // The tolerance is inclusive and applies to each axis separately. A NaN component makes its
    // comparison false, so it is reported as a failure.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
           << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}
