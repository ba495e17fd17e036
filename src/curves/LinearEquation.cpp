/*
 * Solves tridiagonal systems with one sweep down and one sweep up, and logs them as a full table.
 * The float and Vec3 overloads share two templates in which only the right-hand side changes type.
 * The solver works on copies and writes x last, so x may be the same vector as bSrc.
 */
#include "curves/LinearEquation.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "curves/CurveError.h"
#include "curves/CurveFormat.h"
#include "platform/Log.h"

namespace {

template <typename T>
void Solve(const std::vector<float>& aSrc, const std::vector<T>& bSrc, std::vector<T>& x) {
    // The caller sets the system size by sizing x beforehand.
    const std::size_t n = x.size();
    if (n == 0)
        return;
    if (aSrc.size() < 3 * n || bSrc.size() < n)
        throw CurveError("SolveTridiagonal: system smaller than x.");
    std::vector<float> a(aSrc.begin(), aSrc.begin() + static_cast<std::ptrdiff_t>(3 * n));
    std::vector<T> b(bSrc.begin(), bSrc.begin() + static_cast<std::ptrdiff_t>(n));

    for (std::size_t i = 1; i < n; ++i) {
        // Divides by the diagonal the previous pass has already reduced, so rows must go top down
        // and no reduced diagonal may be zero. Rows (2, 1 | 3) and (1, 2 | 3) give r = 0.5,
        // diagonal 1.5 and right-hand side 1.5, then x = (1, 1).
        float r = a[3 * i] / a[3 * (i - 1) + 1];
        a[3 * i] = 0.0f;
        a[3 * i + 1] -= r * a[3 * (i - 1) + 2];
        b[i] -= b[i - 1] * r;
    }
    // Stopping at 1 keeps the unsigned index from wrapping; row 0 has no row above and is finished
    // after the loop.
    for (std::size_t i = n - 1; i >= 1; --i) {
        b[i] /= a[3 * i + 1];
        a[3 * i + 1] = 1.0f;
        float s = a[3 * (i - 1) + 2];
        a[3 * (i - 1) + 2] = 0.0f;
        b[i - 1] -= b[i] * s;
    }
    b[0] /= a[1];
    for (std::size_t i = 0; i < n; ++i)
        x[i] = b[i];
}

std::string FormatRightHandSide(float value) {
    return CurveFormat::Default(value);
}
std::string FormatRightHandSide(const Vec3& value) {
    return CurveFormat::Fixed(value, 3);
}

template <typename T>
void Dump(const std::vector<float>& a, const std::vector<T>& b) {
    const std::size_t n = std::min(b.size(), a.size() / 3);
    std::string text;
    for (std::size_t row = 0; row < n; ++row) {
        for (std::size_t column = 0; column < n; ++column) {
            // Written as column + 1 because row - 1 would wrap for row 0.
            if (column + 1 >= row && column <= row + 1) {
                text += CurveFormat::Default(a[3 * row + 1 + column - row]);
            }
            text += '\t';
        }
        text += FormatRightHandSide(b[row]);
        text += '\n';
    }
    Log::Info(text);
}

}  // namespace

void LinearEquation::SolveTridiagonal(const std::vector<float>& aSrc, const std::vector<float>& bSrc,
                                      std::vector<float>& x) {
    Solve(aSrc, bSrc, x);
}

void LinearEquation::SolveTridiagonal(const std::vector<float>& aSrc, const std::vector<Vec3>& bSrc,
                                      std::vector<Vec3>& x) {
    Solve(aSrc, bSrc, x);
}

void LinearEquation::DumpTridiagonal(const std::vector<float>& a, const std::vector<float>& b) {
    Dump(a, b);
}

void LinearEquation::DumpTridiagonal(const std::vector<float>& a, const std::vector<Vec3>& b) {
    Dump(a, b);
}
