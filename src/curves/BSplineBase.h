#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "curves/CurveError.h"
#include "curves/CurveFormat.h"
#include "curves/FiniteInput.h"
#include "curves/ISpline.h"
#include "curves/ParameterLookup.h"
#include "curves/SplineUtility.h"
#include "platform/Log.h"
#include "platform/Vec3.h"

// Clamped B-spline of degree `order` over control values of type T (float or Vec3). The curve starts
// at the first given value and ends at the last; it approximates the values in between.
//
// Every parameter belongs to exactly one knot span: the half-open span [k(j), k(j+1)) that contains
// it, and the last knot to the last non-empty span. So the basis functions sum to 1 everywhere on the
// knot range, also exactly on an interior knot.
template <typename T>
class BSplineBase : public ISpline<T> {
public:
    // points: m >= 1 values; times: one parameter per value, non-decreasing (the first and last entries
    // give the end knots); order: degree p >= 0 (forced to 0 for a single value). With loop the end pads
    // repeat values from the other end (the knot vector stays clamped, so the curve does not close).
    // Throws CurveError for no value, fewer times than values, a value or time that is not finite, times
    // that decrease, or a negative order.
    BSplineBase(const std::vector<T>& points, const std::vector<float>& times, int order, bool loop) {
        Reset(points, times, order, loop);
    }

    // Rebuilds the spline in place from new input, reusing the storage of the control values and knots
    // (no allocation once the capacity suffices). Same contract as the constructor.
    void Reset(const std::vector<T>& givenPoints, const std::vector<float>& times, int givenOrder,
               bool loop) {
        const std::size_t m = givenPoints.size();
        if (m == 0)
            throw CurveError("BSpline needs at least one value.");
        if (times.size() < m)
            throw CurveError("BSpline needs one time per value.");
        if (givenOrder < 0)
            throw CurveError("BSpline order must not be negative.");
        FiniteInput::Require(givenPoints, kValuesMessage);
        FiniteInput::Require(times, kTimesMessage);
        if (!std::is_sorted(times.begin(), times.end()))
            throw CurveError(kDecreasingTimesMessage);
        order = m == 1 ? 0 : givenOrder;
        BuildPoints(givenPoints, loop);
        BuildKnots(times, m);
        lastSpan = FindLastSpan();
        knotLookup.Build(knots.data(), knots.size());
        highestSpan = std::max(order, static_cast<int>(knots.size()) - order - 2);
        BuildInverseSpans();
    }

    static constexpr const char* kValuesMessage = "BSpline values must be finite.";
    static constexpr const char* kTimesMessage = "BSpline times must be finite.";
    static constexpr const char* kDecreasingTimesMessage = "BSpline times must not decrease.";

    float BeginTime() const override { return knots.empty() ? 0.0f : knots.front(); }
    float EndTime() const override { return knots.empty() ? 0.0f : knots.back(); }
    // The number of knots.
    int IntervalCount() const override { return static_cast<int>(knots.size()); }

    // Value at t clamped to BeginTime .. EndTime: the sum of the order + 1 control values whose basis
    // functions are non-zero on t's span, weighted by those basis functions (Cox-de Boor on the span).
    T Evaluate(float t) const override { return EvaluateAt(t); }

    // Samples BeginTime, BeginTime + stepT, ... (float accumulation) while below EndTime, then always
    // EndTime itself. outputPoints is cleared first and keeps its capacity.
    // Throws CurveError("stepT must > 0.") for a step that is not positive.
    void Evaluate(std::vector<T>& outputPoints, float stepT) const override {
        SplineUtility::CheckStep(stepT);
        outputPoints.clear();
        const float end = EndTime();
        for (float t = BeginTime(); t < end;) {
            outputPoints.push_back(EvaluateAt(t));
            const float next = t + stepT;
            if (!(next > t)) {
                SplineUtility::ReportStalledStep(t, stepT);
                break;
            }
            t = next;
        }
        outputPoints.push_back(EvaluateAt(end));
    }

    // "Points:", a line "\t<index> <value>" per control value, "Knots:", a line "<index> <knot>" per
    // knot; one info message.
    void Dump() const override {
        std::string text = "Points:\n";
        for (std::size_t i = 0; i < points.size(); ++i) {
            text += fmt::format("\t{} {}\n", i, FormatValue(points[i]));
        }
        text += "Knots:\n";
        DumpKnots(text);
        Log::Info(text);
    }

    // Appends one line "<index> <knot>" per knot.
    void DumpKnots(std::string& builder) const {
        for (std::size_t i = 0; i < knots.size(); ++i) {
            builder += fmt::format("{} {}\n", i, CurveFormat::Default(knots[i]));
        }
    }

    // Basis function of control value j at t by the plain Cox-de Boor recursion, degree `order`.
    float CalcBasis(int j, float t) const { return CalcBasis(j, order, t); }
    // The same for degree p.
    float CalcBasis(int j, int p, float t) const {
        if (p < 0 || j < 0 || j + p + 1 >= static_cast<int>(knots.size()))
            return 0.0f;
        const float kj = Knot(j);
        const float kjp1 = Knot(j + p + 1);
        if (t < kj || t > kjp1)
            return 0.0f;
        if (p == 0)
            return InSpan(j, t) ? 1.0f : 0.0f;
        float left = 0.0f;
        const float kjp = Knot(j + p);
        if (kjp != kj)
            left = (t - kj) * CalcBasis(j, p - 1, t) / (kjp - kj);
        float right = 0.0f;
        const float kj1 = Knot(j + 1);
        if (kjp1 != kj1)
            right = (kjp1 - t) * CalcBasis(j + 1, p - 1, t) / (kjp1 - kj1);
        return left + right;
    }

    const std::vector<T>& Points() const { return points; }
    int Order() const { return order; }
    const std::vector<float>& Knots() const { return knots; }

protected:
    // Control values: n = max(order - 1, 0) pads, the given values, n pads.
    std::vector<T> points;
    int order = 0;
    std::vector<float> knots;

private:
    // Degrees up to this evaluate without any allocation.
    static constexpr int kMaxStackOrder = 15;

    // Index of the last span [k(j), k(j+1)) with k(j) < k(j+1); -1 when all knots are equal.
    int lastSpan = -1;
    // The last span that has order + 1 control values.
    int highestSpan = 0;
    // Finds the span of a parameter: the last knot <= t.
    ParameterLookup knotLookup;
    // Per span (from index `order` on), the reciprocals of the knot differences the triangular basis
    // scheme divides by, in the order it uses them: order * (order + 1) / 2 values per span.
    std::vector<float> inverseSpans;

    std::size_t InversesPerSpan() const {
        return static_cast<std::size_t>(order) * static_cast<std::size_t>(order + 1) / 2;
    }

    void BuildInverseSpans() {
        const int spanCount = std::max(static_cast<int>(knots.size()) - 2 * order - 1, 0);
        inverseSpans.resize(static_cast<std::size_t>(spanCount) * InversesPerSpan());
        std::size_t k = 0;
        for (int span = order; span < order + spanCount; ++span) {
            for (int j = 1; j <= order; ++j) {
                for (int r = 0; r < j; ++r) {
                    inverseSpans[k++] = 1.0f / (Knot(span + r + 1) - Knot(span + 1 - j + r));
                }
            }
        }
    }

    // Evaluate without virtual dispatch (the knot vector always has at least two knots).
    T EvaluateAt(float t) const {
        t = std::clamp(t, knots.front(), knots.back());
        if (lastSpan < 0)
            return points.front();
        const int span = FindSpan(t);
        switch (order) {
            case 0:
                return points[static_cast<std::size_t>(span)];
            case 1:
                return EvaluateOnSpan<1>(span, t);
            case 2:
                return EvaluateOnSpan<2>(span, t);
            case 3:
                return EvaluateOnSpan<3>(span, t);
            default:
                return EvaluateAnyOrder(span, t);
        }
    }

    float Knot(int i) const { return knots[static_cast<std::size_t>(i)]; }

    static std::string FormatValue(float value) { return CurveFormat::Default(value); }
    static std::string FormatValue(const Vec3& value) { return CurveFormat::Fixed(value, 2); }

    void BuildPoints(const std::vector<T>& given, bool loop) {
        const int m = static_cast<int>(given.size());
        const int n = std::max(order - 1, 0);
        points.resize(static_cast<std::size_t>(m + 2 * n));
        std::copy(given.begin(), given.end(), points.begin() + n);
        for (int i = 0; i < n; ++i) {
            points[static_cast<std::size_t>(i)] = loop ? given[Wrap(m - order + i, m)] : given.front();
            points[static_cast<std::size_t>(n + m + i)] = loop ? given[Wrap(i, m)] : given.back();
        }
    }

    static std::size_t Wrap(int index, int m) { return static_cast<std::size_t>(((index % m) + m) % m); }

    void BuildKnots(const std::vector<float>& times, std::size_t givenCount) {
        const int m = static_cast<int>(givenCount);
        const int p = order;
        const int n = std::max(p - 1, 0);
        const int last = m + 2 * n + p;
        knots.resize(static_cast<std::size_t>(last + 1));
        const bool odd = p % 2 == 1;
        const int clampCount = odd ? n + (p + 1) / 2 : n + p / 2 + 1;
        for (int i = 0; i < clampCount; ++i) {
            knots[static_cast<std::size_t>(i)] = times.front();
            knots[static_cast<std::size_t>(last - i)] = times.back();
        }
        if (odd) {
            for (int i = 0; i < m; ++i)
                knots[static_cast<std::size_t>(clampCount + i)] = times[i];
        } else {
            for (int i = 0; i + 1 < m; ++i) {
                knots[static_cast<std::size_t>(clampCount + i)] = (times[i] + times[i + 1]) / 2.0f;
            }
        }
    }

    int FindLastSpan() const {
        for (int j = static_cast<int>(knots.size()) - 2; j >= 0; --j) {
            if (Knot(j) < Knot(j + 1))
                return j;
        }
        return -1;
    }

    // Degree-0 membership: the half-open span, or the closed last non-empty span at the last knot.
    bool InSpan(int j, float t) const {
        if (lastSpan < 0)
            return j == 0;
        if (Knot(j) <= t && t < Knot(j + 1))
            return true;
        return j == lastSpan && t == Knot(j + 1);
    }

    // The span index of a t within the knot range, consistent with InSpan, kept within the range of
    // spans that have order + 1 control values.
    int FindSpan(float t) const {
        int span = static_cast<int>(knotLookup.FirstGreater(t)) - 1;
        if (span >= lastSpan)
            span = lastSpan;
        return std::clamp(span, order, highestSpan);
    }

    // Weighted sum of the control values span - p ... span.
    T WeightedSum(int p, int span, const float* basis) const {
        const std::size_t first = static_cast<std::size_t>(span - p);
        T sum = points[first] * basis[0];
        for (int r = 1; r <= p; ++r)
            sum += points[first + static_cast<std::size_t>(r)] * basis[r];
        return sum;
    }

    // The common low degrees with the degree known at compile time, so the loops unroll.
    template <int P>
    T EvaluateOnSpan(int span, float t) const {
        float basis[P + 1];
        float left[P + 1];
        float right[P + 1];
        SpanBasis(P, span, t, basis, left, right);
        return WeightedSum(P, span, basis);
    }

    // Degrees from 4 on, kept out of line so the common degrees stay small; degrees above
    // kMaxStackOrder use heap scratch space.
    [[gnu::noinline]] T EvaluateAnyOrder(int span, float t) const {
        std::array<float, 3 * (kMaxStackOrder + 1)> stack;
        std::vector<float> heap;
        float* scratch = stack.data();
        if (order > kMaxStackOrder) {
            heap.resize(3 * (static_cast<std::size_t>(order) + 1));
            scratch = heap.data();
        }
        SpanBasis(order, span, t, scratch, scratch + order + 1, scratch + 2 * (order + 1));
        return WeightedSum(order, span, scratch);
    }

    // The order + 1 basis functions that are non-zero on `span` at t, for control values
    // span - order ... span (the triangular Cox-de Boor scheme).
    // p is always `order`; it is a parameter so that inlined calls with a constant unroll.
    void SpanBasis(int p, int span, float t, float* basis, float* left, float* right) const {
        const float* inverse = inverseSpans.data() +
                               static_cast<std::size_t>(span - p) * static_cast<std::size_t>(p * (p + 1) / 2);
        basis[0] = 1.0f;
        for (int j = 1; j <= p; ++j) {
            left[j] = t - Knot(span + 1 - j);
            right[j] = Knot(span + j) - t;
            float saved = 0.0f;
            for (int r = 0; r < j; ++r) {
                const float temp = basis[r] * *inverse++;
                basis[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            basis[j] = saved;
        }
    }
};
