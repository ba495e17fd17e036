#pragma once

#include <algorithm>
#include <cmath>

// Scalar helpers shared by the engine and the game (32-bit floats).
namespace Mathf {

inline constexpr float Pi = 3.14159265358979f;
inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;
inline constexpr float Epsilon = 1.401298e-45f;
// Vectors at or below this length normalise to zero.
inline constexpr float NormalizeThreshold = 1e-5f;

inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
inline float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}
inline bool IsFinite(float v) {
    return std::isfinite(v);
}

}  // namespace Mathf
