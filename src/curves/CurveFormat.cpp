#include "curves/CurveFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/CharConv.h"

namespace {

// Decimals for which halfway values are detected exactly.
constexpr int kMaxExactHalfDecimals = 7;

}  // namespace

// Fixed-point text; a value exactly halfway between two results rounds away from zero (0.25 with one
// decimal is "0.3"), every other value to the nearest result.
std::string CurveFormat::Fixed(float value, int decimals) {
    if (std::isfinite(value) && decimals >= 0 && decimals <= kMaxExactHalfDecimals) {
        // A float times 10^(decimals + 1) is exact in double for these decimals.
        const double scaled = std::fabs(static_cast<double>(value)) * std::pow(10.0, decimals + 1);
        if (scaled == std::floor(scaled) && std::fmod(scaled, 10.0) == 5.0) {
            const double rounded = (scaled + 5.0) / 10.0 / std::pow(10.0, decimals);
            return fmt::format("{}{:.{}f}", value < 0 ? "-" : "", rounded, decimals);
        }
    }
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
    auto result = CharConv::ToCharsScientific(buffer, buffer + sizeof(buffer), value);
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
        if (digits.size() > 1) {
            mantissa += '.';
            mantissa += digits.substr(1);
        }
        return fmt::format("{}{}E{}{:02d}", sign, mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    const std::size_t digitCount = digits.size();
    if (scale <= 0)
        return fmt::format("{}0.{}{}", sign, std::string(static_cast<std::size_t>(-scale), '0'), digits);
    const std::size_t integerDigits = static_cast<std::size_t>(scale);
    if (integerDigits >= digitCount)
        return fmt::format("{}{}{}", sign, digits, std::string(integerDigits - digitCount, '0'));
    return fmt::format("{}{}.{}", sign, digits.substr(0, integerDigits), digits.substr(integerDigits));
}
