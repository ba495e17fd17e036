/*
 * Checks the projection of a point onto a line or segment, in the plane and in space. The line
 * query returns a multiple of the direction vector, the segment query clamps it to 0..1, and the
 * nearest point follows from the clamped value.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "curves/GeometryUtil.h"

using Oxnar::GeometryUtil;

namespace {

TEST(GeometryUtil, PlanarLineAndSegmentQueries) {
    struct Case {
        Vec2 point;
        float line;
        float segment;
        Vec2 nearest;
    };
    const Vec2 begin(0, 0);
    const Vec2 vector(2, 0);
    // The second case gives (-3,1)·(2,0) / 4 = -1.5, which the segment form clamps to 0, so the
    // nearest point is the begin.
    const Case cases[] = {
        {{1, 5}, 0.5f, 0.5f, {1, 0}}, {{-3, 1}, -1.5f, 0.0f, {0, 0}}, {{7, 0}, 3.5f, 1.0f, {2, 0}}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLine(begin, vector, c.point), c.line);
        EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLineSegment(begin, vector, c.point), c.segment);
        EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(begin, vector, c.point), c.nearest);
    }
}

TEST(GeometryUtil, SpatialLineParameterIsSignedDistanceForUnitDirection) {
    const Vec3 begin(1, 2, 3);
    const Vec3 direction = Vec3(1, 2, -2) / 3.0f;
    for (float d : {-4.0f, 0.0f, 0.25f, 7.5f}) {
        // The offset is perpendicular to the direction, so it must not change the parameter.
        const Vec3 offAxis = Vec3::Cross(direction, Vec3(0, 0, 1)).Normalized() * 3.0f;
        const Vec3 point = begin + direction * d + offAxis;
        EXPECT_NEAR(GeometryUtil::GetNearestTimeInLine(begin, direction, point), d, 1e-5f);
    }
    const Vec3 segment(0, 4, 0);
    EXPECT_FLOAT_EQ(GeometryUtil::GetNearestTimeInLineSegment(Vec3{}, segment, Vec3(5, 1, 0)), 0.25f);
    EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(Vec3{}, segment, Vec3(5, 1, 0)), Vec3(0, 1, 0));
    EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(Vec3{}, segment, Vec3(5, -1, 0)), Vec3(0, 0, 0));
    EXPECT_EQ(GeometryUtil::GetNearestInLineSegment(Vec3{}, segment, Vec3(5, 9, 0)), Vec3(0, 4, 0));
}

// The projection divides by the squared length, so a zero vector gives 0/0. Clamping has to let
// that NaN through instead of turning it into an end of the segment.
TEST(GeometryUtil, ZeroLineVectorHasNoAnswer) {
    EXPECT_TRUE(std::isnan(GeometryUtil::GetNearestTimeInLine(Vec3(1, 1, 1), Vec3{}, Vec3(2, 2, 2))));
    EXPECT_TRUE(std::isnan(GeometryUtil::GetNearestTimeInLineSegment(Vec2(1, 1), Vec2{}, Vec2(2, 2))));
}

}  // namespace
