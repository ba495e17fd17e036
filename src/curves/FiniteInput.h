#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "curves/CurveError.h"
#include "platform/Vec3.h"

// Refuses input that is not made of finite numbers before a curve is built from it: a NaN or an
// infinity would otherwise spread silently through every coefficient, and a NaN error never exceeds a
// bound, so a fit would accept it.
namespace FiniteInput {

inline bool IsFinite(float value) {
    return std::isfinite(value);
}

inline bool IsFinite(const Vec3& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

// Throws CurveError(message) unless the first `count` values (all of them when count is larger) are
// finite.
template <typename T>
void Require(const std::vector<T>& values, std::size_t count, const char* message) {
    const auto end = values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size()));
    if (!std::all_of(values.begin(), end, [](const T& value) { return IsFinite(value); }))
        throw CurveError(message);
}

template <typename T>
void Require(const std::vector<T>& values, const char* message) {
    Require(values, values.size(), message);
}

// Throws CurveError(message) for a NaN bound (an infinite one is a meaningful bound).
inline void RequireNumber(float value, const char* message) {
    if (std::isnan(value))
        throw CurveError(message);
}

}  // namespace FiniteInput
