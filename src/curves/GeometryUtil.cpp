/*
 * Projects a point onto a line with dot products. The segment queries limit that parameter to 0 ..
 * 1 and turn it back into a point along lineVector.
 */
#include "curves/GeometryUtil.h"

namespace Oxnar {

namespace {

// A NaN fails both comparisons and is returned unchanged, so it is not hidden as an end of the
// segment.
float LimitToSegment(float u) {
    return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
}

}  // namespace

float GeometryUtil::GetNearestTimeInLine(Vec2 lineBegin, Vec2 lineVector, Vec2 point) {
    // Zero of the derivative of the squared distance: lineBegin (0, 0), lineVector (4, 0) and
    // point (1, 3) give -(-4) / 16 = 0.25.
    return -Vec2::Dot(lineVector, lineBegin - point) / Vec2::Dot(lineVector, lineVector);
}

float GeometryUtil::GetNearestTimeInLine(const Vec3& lineBegin, const Vec3& lineVector, const Vec3& point) {
    return -Vec3::Dot(lineVector, lineBegin - point) / Vec3::Dot(lineVector, lineVector);
}

float GeometryUtil::GetNearestTimeInLineSegment(Vec2 lineBegin, Vec2 lineVector, Vec2 point) {
    return LimitToSegment(GetNearestTimeInLine(lineBegin, lineVector, point));
}

float GeometryUtil::GetNearestTimeInLineSegment(const Vec3& lineBegin, const Vec3& lineVector,
                                                const Vec3& point) {
    return LimitToSegment(GetNearestTimeInLine(lineBegin, lineVector, point));
}

Vec2 GeometryUtil::GetNearestInLineSegment(Vec2 lineBegin, Vec2 lineVector, Vec2 point) {
    return lineBegin + lineVector * GetNearestTimeInLineSegment(lineBegin, lineVector, point);
}

Vec3 GeometryUtil::GetNearestInLineSegment(const Vec3& lineBegin, const Vec3& lineVector, const Vec3& point) {
    return lineBegin + lineVector * GetNearestTimeInLineSegment(lineBegin, lineVector, point);
}

}  // namespace Oxnar
