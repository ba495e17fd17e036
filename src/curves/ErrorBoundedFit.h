#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "curves/CurveError.h"
#include "curves/FiniteInput.h"
#include "curves/SplineUtility.h"
#include "platform/Vec3.h"

// The fitting loop shared by CubicSpline and QuadSpline. Point k sits at t = k; each interval is
// stretched over as many points as it can while every skipped point stays within maxError of it.
class ErrorBoundedFit {
public:
    static constexpr const char* kNoProgressMessage = "馬鹿な!!進んでない!! ";
    static constexpr const char* kPointsMessage = "Fitted points must be finite.";
    static constexpr const char* kMaxErrorMessage = "maxError must not be NaN.";

    // Throws CurveError for a point that is not finite or a NaN maxError (an infinite one accepts any
    // interval).
    static void RequireFinite(const std::vector<Vec3>& points, float maxError) {
        FiniteInput::Require(points, kPointsMessage);
        FiniteInput::RequireNumber(maxError, kMaxErrorMessage);
    }

    // v(k) = (p(k+1) - p(k-1)) / 2, a missing neighbour replaced by the reflection of the other one.
    // Needs at least two points.
    static void Velocities(const std::vector<Vec3>& points, std::vector<Vec3>& velocities) {
        const std::size_t m = points.size();
        velocities.resize(m);
        for (std::size_t k = 0; k < m; ++k) {
            Vec3 previous = k > 0 ? points[k - 1] : points[0] * 2.0f - points[1];
            Vec3 next = k + 1 < m ? points[k + 1] : points[m - 1] * 2.0f - points[m - 2];
            velocities[k] = (next - previous) / 2.0f;
        }
    }

    // Fills `intervals` from points; create(b, e) builds the interval from point b to point e.
    // Throws CurveError("馬鹿な!!進んでない!! ") if a run fails to make progress.
    template <typename IntervalType, typename Create>
    static void Fit(const std::vector<Vec3>& points, float maxError, std::vector<IntervalType>& intervals,
                    Create create) {
        const int m = static_cast<int>(points.size());
        if (m == 0) {
            intervals.emplace_back(Vec3{}, 0.0f);
            return;
        }
        if (m == 1) {
            intervals.emplace_back(points[0], 0.0f);
            return;
        }
        int begin = 0;
        int end = 1;
        while (true) {
            std::optional<IntervalType> best;
            int good = -1;
            while (end < m) {
                IntervalType candidate = create(begin, end);
                if (end > begin + 1 &&
                    SplineUtility::EvaluateMaxError(candidate, points, begin, end) > maxError) {
                    break;
                }
                best = candidate;
                good = end;
                ++end;
            }
            if (best)
                intervals.push_back(*best);
            if (end >= m)
                return;
            if (good <= begin)
                throw CurveError(kNoProgressMessage);
            begin = good;
        }
    }
};
