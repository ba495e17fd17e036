/*
 * Walks the polyline once, carrying the segment index, its length and the position on it from one
 * output point to the next. Each round spends one stepLength: the inner loop uses it up on segment
 * remainders, and what is left is the offset where the point is placed. Points and segment moves
 * count toward one cap, which ends the walk even for a step of zero.
 */
#include "curves/PathPointEqualizer.h"

#include <string>

#include <fmt/format.h>

#include "curves/CurveFormat.h"
#include "curves/FiniteInput.h"
#include "platform/Log.h"
#include "platform/Mathf.h"

namespace {

struct WalkState {
    std::size_t segment = 0;
    float length = 0.0f;
    float pos = 0.0f;
    float rest = 0.0f;
};

void ReportTooLong(int which, const WalkState& s, std::size_t pointCount, float stepLength) {
    Log::Error(fmt::format("TooLongPath({}) {}/{}\t {}\t {}  --  {} {}", which, s.segment, pointCount,
                           CurveFormat::Default(s.pos), CurveFormat::Default(stepLength),
                           CurveFormat::Default(s.rest), CurveFormat::Default(s.length)));
}

float SegmentLength(const std::vector<Vec3>& points, std::size_t k) {
    return (points[k + 1] - points[k]).Magnitude();
}

}  // namespace

std::vector<Vec3> PathPointEqualizer::Equalize(const std::vector<Vec3>& points, float stepLength) {
    std::vector<Vec3> output;
    Equalize(points, stepLength, output);
    return output;
}

void PathPointEqualizer::Equalize(const std::vector<Vec3>& points, float stepLength,
                                  std::vector<Vec3>& output) {
    FiniteInput::Require(points, kPointsMessage);
    FiniteInput::RequireNumber(stepLength, kStepLengthMessage);
    output.clear();
    if (points.size() < 2)
        return;
    output.push_back(points[0]);
    WalkState s;
    s.length = SegmentLength(points, 0);
    int steps = 1;
    while (true) {
        s.rest = stepLength;
        // Equality counts as leaving the segment, so a point on an inner vertex is placed at
        // position 0 of the next one.
        if (s.pos + s.rest >= s.length) {
            do {
                if (++steps >= kMaxSteps + 1) {
                    ReportTooLong(1, s, points.size(), stepLength);
                    return;
                }
                // With segments of 3 and 4 and a step of 5, rest drops to 2 and the point lies 2
                // into the second segment.
                s.rest -= s.length - s.pos;
                s.pos = 0.0f;
                ++s.segment;
                if (s.segment + 1 >= points.size())
                    return;
                s.length = SegmentLength(points, s.segment);
            } while (s.rest >= s.length);
        }
        s.pos += s.rest;
        const Vec3& from = points[s.segment];
        output.push_back(from + (points[s.segment + 1] - from) * Mathf::Clamp01(s.pos / s.length));
        if (++steps > kMaxSteps) {
            ReportTooLong(0, s, points.size(), stepLength);
            return;
        }
    }
}
