#pragma once

#include <concepts>
#include <string>

// One polynomial piece of an interval-based spline over the parameter range BeginT() .. EndT().
// Evaluate and EvaluateDerivative extrapolate the polynomial outside that range; clamping is left to
// SplineUtility. The interval types are plain value records, so this is a compile-time interface.
template <typename IntervalType, typename T>
concept ISplineInterval = requires(const IntervalType& interval, float t) {
    { interval.BeginT() } -> std::convertible_to<float>;
    { interval.EndT() } -> std::convertible_to<float>;
    { interval.Evaluate(t) } -> std::same_as<T>;
    { interval.EvaluateDerivative(t) } -> std::same_as<T>;
    { interval.ToString() } -> std::convertible_to<std::string>;
};
