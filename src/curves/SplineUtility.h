#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "curves/CurveError.h"
#include "curves/ISplineInterval.h"
#include "platform/Vec3.h"

// Evaluation, sampling, dumping and error measurement over an ordered list of spline intervals
// (BeginT non-decreasing, as every spline of this library builds them).
class SplineUtility {
public:
    // Value at t. The interval is the last one whose BeginT is <= t, so a t on a shared boundary
    // belongs to the later interval. A t before the first interval evaluates interval 0 at t = 0 (every
    // spline starts at 0); a t after the last EndT evaluates the last interval at its EndT.
    // Throws CurveError for an empty list.
    template <typename T, typename IntervalType>
    requires ISplineInterval<IntervalType, T>
    static T Evaluate(const std::vector<IntervalType>& intervals, float t) {
        if (intervals.empty())
            throw CurveError(kEmptyEvaluateMessage);
        return EvaluateBefore<T>(intervals, FirstBeginAfter(intervals, t), t);
    }

    // The evaluation rule above, given `index`, the first interval whose BeginT is strictly greater
    // than t (intervals.size() if none), found by the caller. The list must not be empty.
    template <typename T, typename IntervalType>
    requires ISplineInterval<IntervalType, T>
    static T EvaluateBefore(const std::vector<IntervalType>& intervals, std::size_t index, float t) {
        if (index == 0)
            return intervals[0].Evaluate(0.0f);
        if (index < intervals.size())
            return intervals[index - 1].Evaluate(t);
        const IntervalType& last = intervals.back();
        return last.Evaluate(t > last.EndT() ? last.EndT() : t);
    }

    // Samples t = 0, stepT, 2*stepT, ... (accumulated by float addition) while t <= the last EndT, in one
    // forward pass; a t on a shared boundary stays in the earlier interval. outputPoints is cleared
    // first and keeps its capacity. Throws CurveError("stepT must > 0.") when stepT is not positive.
    template <typename T, typename IntervalType>
    requires ISplineInterval<IntervalType, T>
    static void Evaluate(const std::vector<IntervalType>& intervals, std::vector<T>& outputPoints,
                         float stepT) {
        CheckStep(stepT);
        outputPoints.clear();
        if (intervals.empty())
            return;
        const float end = intervals.back().EndT();
        const std::size_t last = intervals.size() - 1;
        std::size_t index = 0;
        for (float t = 0.0f; !(t > end);) {
            while (index < last && intervals[index].EndT() < t)
                ++index;
            outputPoints.push_back(intervals[index].Evaluate(t));
            const float next = t + stepT;
            if (!(next > t)) {
                ReportStalledStep(t, stepT);
                return;
            }
            t = next;
        }
    }

    // One info message: per interval "index\t " + its text form + "\n".
    template <typename IntervalType>
    static void Dump(const std::vector<IntervalType>& intervals) {
        std::string text;
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            text += std::to_string(i);
            text += "\t ";
            text += intervals[i].ToString();
            text += '\n';
        }
        WriteDump(text);
    }

    // Largest distance between the interval at t = k and points[k] for beginIndex < k < endIndex
    // (0 when no index lies strictly between; infinity when a distance is NaN). Indices outside the list
    // are skipped.
    template <typename IntervalType>
    requires ISplineInterval<IntervalType, Vec3>
    static float EvaluateMaxError(const IntervalType& interval, const std::vector<Vec3>& points,
                                  int beginIndex, int endIndex) {
        return MaxError(interval, points, beginIndex, endIndex,
                        [](const Vec3& a, const Vec3& b) { return Vec3::Distance(a, b); });
    }

    // Largest absolute difference, as above, for scalar points.
    template <typename IntervalType>
    requires ISplineInterval<IntervalType, float>
    static float EvaluateMaxError(const IntervalType& interval, const std::vector<float>& points,
                                  int beginIndex, int endIndex) {
        return MaxError(interval, points, beginIndex, endIndex,
                        [](float a, float b) { return std::fabs(a - b); });
    }

    // Refuses a sampling step that is not positive (NaN included) with "stepT must > 0.".
    static void CheckStep(float stepT) {
        if (!(stepT > 0.0f))
            throw CurveError(kStepMessage);
    }
    // Logs that sampling stopped because t + stepT no longer changes t in float arithmetic.
    static void ReportStalledStep(float t, float stepT);

    static constexpr const char* kStepMessage = "stepT must > 0.";
    static constexpr const char* kEmptyEvaluateMessage = "Evaluate on a spline without intervals.";

private:
    // Index of the first interval whose BeginT is strictly greater than t (intervals.size() if none),
    // by binary search; the same index as a walk from 0 over non-decreasing BeginT values.
    template <typename IntervalType>
    static std::size_t FirstBeginAfter(const std::vector<IntervalType>& intervals, float t) {
        std::size_t low = 0;
        std::size_t count = intervals.size();
        while (count > 0) {
            std::size_t half = count / 2;
            if (intervals[low + half].BeginT() > t) {
                count = half;
            } else {
                low += half + 1;
                count -= half + 1;
            }
        }
        return low;
    }

    template <typename IntervalType, typename Point, typename Distance>
    static float MaxError(const IntervalType& interval, const std::vector<Point>& points, int beginIndex,
                          int endIndex, Distance distance) {
        const int first = std::max(beginIndex + 1, 0);
        const int stop = std::min(endIndex, static_cast<int>(points.size()));
        float maxError = 0.0f;
        for (int k = first; k < stop; ++k) {
            float error =
                distance(interval.Evaluate(static_cast<float>(k)), points[static_cast<std::size_t>(k)]);
            // An interval whose value overflowed reaches no point: an error beyond every bound.
            if (std::isnan(error))
                return std::numeric_limits<float>::infinity();
            if (error > maxError)
                maxError = error;
        }
        return maxError;
    }

    static void WriteDump(const std::string& text);
};
