#pragma once

#include <vector>

#include "curves/ISpline.h"
#include "curves/SplineUtility.h"

// A spline kept as an ordered list of polynomial intervals of type IntervalType over values T.
// Evaluation, sampling and dumping go through SplineUtility; derived classes fill `intervals` once in
// their constructor.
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
    T Evaluate(float t) const override { return SplineUtility::Evaluate<T>(intervals, t); }
    void Dump() const override { SplineUtility::Dump(intervals); }

    const std::vector<IntervalType>& Intervals() const { return intervals; }

protected:
    std::vector<IntervalType> intervals;
};
