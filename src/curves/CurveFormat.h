#pragma once

#include <string>

#include "platform/Vec3.h"

// Number formats used by the curve dumps and diagnostics.
//   Fixed(v, d): fixed point with d decimals ("F1", "F3").
//   Fixed(Vec3, d): "(x, y, z)" with every component in fixed point.
//   Default(v): the shortest text that reads back as the same float; plain digits for magnitudes from
//   1e-4 up to below 1e7, otherwise scientific with a signed two-digit exponent ("1E-05", "1.5E+07").
class CurveFormat {
public:
    static std::string Fixed(float value, int decimals);
    static std::string Fixed(const Vec3& value, int decimals);
    static std::string Default(float value);
};
