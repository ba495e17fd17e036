#pragma once

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

// std::to_chars and std::from_chars for every number type. Standard libraries without the floating-point
// overloads (the browser build's) get equivalents here: the same shortest round-trip digits, and the same
// accepted text (an optional minus sign, no blanks, no plus sign, no hexadecimal).
namespace CharConv {

#if defined(__cpp_lib_to_chars)
inline constexpr bool kStandardFloats = true;
#else
inline constexpr bool kStandardFloats = false;
#endif

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_integral_v<T> || kStandardFloats) {
        return std::from_chars(first, last, value);
    } else {
        const char* p = first;
        if (p != last && *p == '-')
            ++p;
        const bool digitOrPoint = p != last && ((*p >= '0' && *p <= '9') || *p == '.');
        const bool word = p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
        if (!digitOrPoint && !word)
            return {first, std::errc::invalid_argument};
        // strtod would read hexadecimal after "0x"; from_chars stops after the "0".
        std::string text(first, last);
        const std::size_t afterSign = static_cast<std::size_t>(p - first);
        if (text.size() > afterSign + 1 && text[afterSign] == '0' &&
            (text[afterSign + 1] == 'x' || text[afterSign + 1] == 'X'))
            text.resize(afterSign + 1);
        errno = 0;
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        if (end == text.c_str())
            return {first, std::errc::invalid_argument};
        const char* stop = first + (end - text.c_str());
        if (errno == ERANGE)
            return {stop, std::errc::result_out_of_range};
        if constexpr (std::is_same_v<T, float>) {
            errno = 0;
            const float f = std::strtof(text.c_str(), &end);
            if (errno == ERANGE)
                return {stop, std::errc::result_out_of_range};
            value = f;
        } else {
            value = static_cast<T>(parsed);
        }
        return {stop, std::errc()};
    }
}

// The shortest digits that read back as value, in scientific form ("-d.ddde+XX"); value is finite.
template <class T>
std::to_chars_result ToCharsScientific(char* first, char* last, T value) {
    static_assert(std::is_floating_point_v<T>);
    if constexpr (kStandardFloats) {
        return std::to_chars(first, last, value, std::chars_format::scientific);
    } else {
        std::string text;
        for (int precision = 0; precision < 40; ++precision) {
            text = fmt::format("{:.{}e}", value, precision);
            T back{};
            FromChars(text.data(), text.data() + text.size(), back);
            if (back == value)
                break;
        }
        if (text.size() > static_cast<std::size_t>(last - first))
            return {last, std::errc::value_too_large};
        char* end = first;
        for (char c : text)
            *end++ = c;
        return {end, std::errc()};
    }
}

}  // namespace CharConv
