#include "curves/CurveFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

std::string CurveFormat::Fixed(float value, int decimals) {
    return fmt::format("{:.{}f}", value, decimals);
}

std::string CurveFormat::Fixed(const Vec3& value, int decimals) {
    return fmt::format("({}, {}, {})", Fixed(value.x, decimals), Fixed(value.y, decimals),
                       Fixed(value.z, decimals));
}

namespace {

// Largest and smallest decimal scale (position of the decimal point after the first digit) written
// without an exponent.
constexpr int kMaxFixedScale = 7;
constexpr int kMinFixedScale = -3;

std::string FormatSpecial(float value) {
    if (std::isnan(value))
        return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string CurveFormat::Default(float value) {
    if (!std::isfinite(value))
        return FormatSpecial(value);
    if (value == 0.0f)
        return std::signbit(value) ? "-0" : "0";

    // Shortest round-trip digits in scientific form: "-d.ddde+XX".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    std::string sci(buffer, result.ptr);
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    std::size_t e = sci.find('e');
    int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    int scale = exponent + 1;
    if (scale > kMaxFixedScale || scale < kMinFixedScale) {
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1)
            mantissa += "." + digits.substr(1);
        return fmt::format("{}{}E{}{:02d}", sign, mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    if (scale <= 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-scale), '0') + digits;
    if (static_cast<std::size_t>(scale) >= digits.size()) {
        return sign + digits + std::string(static_cast<std::size_t>(scale) - digits.size(), '0');
    }
    return sign + digits.substr(0, static_cast<std::size_t>(scale)) + "." +
           digits.substr(static_cast<std::size_t>(scale));
}
