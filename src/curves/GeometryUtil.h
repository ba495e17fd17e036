#pragma once

#include "platform/Vec2.h"
#include "platform/Vec3.h"

namespace Oxnar {

// Closest-point queries against the line lineBegin + u * lineVector (u = 0 at lineBegin, 1 at
// lineBegin + lineVector). A zero lineVector has no answer (the result is not a number).
class GeometryUtil {
public:
    // Parameter u of the point of the unbounded line nearest to point.
    static float GetNearestTimeInLine(Vec2 lineBegin, Vec2 lineVector, Vec2 point);
    static float GetNearestTimeInLine(const Vec3& lineBegin, const Vec3& lineVector, const Vec3& point);
    // The same parameter limited to 0 .. 1.
    static float GetNearestTimeInLineSegment(Vec2 lineBegin, Vec2 lineVector, Vec2 point);
    static float GetNearestTimeInLineSegment(const Vec3& lineBegin, const Vec3& lineVector,
                                             const Vec3& point);
    // The point of the segment nearest to point.
    static Vec2 GetNearestInLineSegment(Vec2 lineBegin, Vec2 lineVector, Vec2 point);
    static Vec3 GetNearestInLineSegment(const Vec3& lineBegin, const Vec3& lineVector, const Vec3& point);
};

}  // namespace Oxnar
