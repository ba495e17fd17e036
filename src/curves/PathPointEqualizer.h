#pragma once

#include <vector>

#include "platform/Vec3.h"

// Resamples a polyline into points spaced evenly along it.
class PathPointEqualizer {
public:
    // The first point, then the points at path distances stepLength, 2*stepLength, ... that lie strictly
    // before the polyline's end (a multiple on an inner vertex yields that vertex; the last point is
    // never appended). Fewer than two points give an empty list. The work is capped at 10000 steps
    // (output points plus segment moves); on reaching the cap an error record starting with
    // "TooLongPath(0) " (after placing a point) or "TooLongPath(1) " (while moving between segments)
    // is logged and the points gathered so far are returned. Throws CurveError for a point that is not
    // finite or a NaN stepLength.
    static std::vector<Vec3> Equalize(const std::vector<Vec3>& points, float stepLength);
    // The same into a caller-owned list (cleared first, capacity reused).
    static void Equalize(const std::vector<Vec3>& points, float stepLength, std::vector<Vec3>& output);

    static constexpr int kMaxSteps = 10000;
    static constexpr const char* kPointsMessage = "Equalize points must be finite.";
    static constexpr const char* kStepLengthMessage = "stepLength must not be NaN.";
};
