#pragma once

#include <vector>

#include "curves/CurveError.h"
#include "curves/ISpline.h"
#include "curves/ParameterLookup.h"
#include "curves/SplineUtility.h"

// A spline kept as an ordered list of polynomial intervals of type IntervalType over values T.
// Evaluation, sampling and dumping follow SplineUtility; derived classes fill `intervals` once in their
// constructor and then call IndexIntervals().
template <typename T, typename IntervalType>
requires ISplineInterval<IntervalType, T>
class IntervalSpline : public ISpline<T> {
public:
    float BeginTime() const override { return intervals.empty() ? 0.0f : intervals.front().BeginT(); }
    float EndTime() const override { return intervals.empty() ? 0.0f : intervals.back().EndT(); }
    int IntervalCount() const override { return static_cast<int>(intervals.size()); }
    void Evaluate(std::vector<T>& outputPoints, float stepT) const override {
        SplineUtility::Evaluate<T>(intervals, outputPoints, stepT);
    }
    // SplineUtility::Evaluate's rule, with the interval found by a bucketed binary search over the
    // begin times. Throws CurveError for a spline without intervals.
    T Evaluate(float t) const override {
        if (intervals.empty())
            throw CurveError(SplineUtility::kEmptyEvaluateMessage);
        return SplineUtility::EvaluateBefore<T>(intervals, beginLookup.FirstGreater(t), t);
    }
    void Dump() const override { SplineUtility::Dump(intervals); }

    const std::vector<IntervalType>& Intervals() const { return intervals; }

protected:
    std::vector<IntervalType> intervals;

    // Builds the parameter lookup over the intervals' begin times; call once `intervals` is final.
    void IndexIntervals() {
        std::vector<float> begins(intervals.size());
        for (std::size_t i = 0; i < intervals.size(); ++i)
            begins[i] = intervals[i].BeginT();
        beginLookup.Build(begins.data(), begins.size());
    }

private:
    ParameterLookup beginLookup;
};
