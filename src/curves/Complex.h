#pragma once

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace Oxnar {

// Constants of the complex root formulas, per precision.
template <typename F>
struct ComplexConstants;

template <>
struct ComplexConstants<float> {
    static constexpr float Pi = 3.1415927f;
    static constexpr float OneThird = 0.33333334f;
    static constexpr float TwoPiThirds = 2.0943952f;
};

template <>
struct ComplexConstants<double> {
    static constexpr double Pi = 3.141592653589793;
    static constexpr double OneThird = 0.3333333333333333;
    static constexpr double TwoPiThirds = 2.0943951023931953;
};

// A complex number r + i*I of floats (Complex) or doubles (ComplexD). In-place operations change this
// value; the Create* functions return new values.
template <typename F>
struct BasicComplex {
    F r = 0;
    F i = 0;

    constexpr BasicComplex() = default;
    constexpr explicit BasicComplex(F r_) : r(r_) {}
    constexpr BasicComplex(F r_, F i_) : r(r_), i(i_) {}

    static constexpr BasicComplex CreateConjucate(const BasicComplex& a) { return {a.r, -a.i}; }
    static constexpr BasicComplex CreateAdd(const BasicComplex& a, const BasicComplex& b) {
        return {a.r + b.r, a.i + b.i};
    }
    static constexpr BasicComplex CreateMul(const BasicComplex& a, const BasicComplex& b) {
        return {a.r * b.r - a.i * b.i, a.i * b.r + a.r * b.i};
    }

    constexpr void Conjugate() { i = -i; }
    constexpr void Add(const BasicComplex& a) {
        r += a.r;
        i += a.i;
    }
    constexpr void Sub(const BasicComplex& a) {
        r -= a.r;
        i -= a.i;
    }
    constexpr void Mul(const BasicComplex& a) { *this = CreateMul(*this, a); }
    constexpr void Madd(const BasicComplex& a, const BasicComplex& b) { Add(CreateMul(a, b)); }

    // The two square roots, at half the angle and half the angle plus pi.
    void Sqrt(BasicComplex& x0, BasicComplex& x1) const {
        const F m = std::sqrt(std::sqrt(r * r + i * i));
        const F half = std::atan2(i, r) / 2;
        x0 = FromPolar(m, half);
        x1 = FromPolar(m, half + ComplexConstants<F>::Pi);
    }

    // The three cube roots, at a third of the angle plus 0, 2pi/3 and 4pi/3.
    void CubicRoot(BasicComplex& x0, BasicComplex& x1, BasicComplex& x2) const {
        const F m = CubicRootMagnitude();
        F angle = std::atan2(i, r) / 3;
        x0 = FromPolar(m, angle);
        angle += ComplexConstants<F>::TwoPiThirds;
        x1 = FromPolar(m, angle);
        angle += ComplexConstants<F>::TwoPiThirds;
        x2 = FromPolar(m, angle);
    }

    // The principal cube root.
    void CubicRoot(BasicComplex& x) const { x = FromPolar(CubicRootMagnitude(), std::atan2(i, r) / 3); }

    std::string ToString() const { return fmt::format("({:.3f}, {:.3f})", r, i); }

private:
    static BasicComplex FromPolar(F magnitude, F angle) {
        return {magnitude * std::cos(angle), magnitude * std::sin(angle)};
    }
    F CubicRootMagnitude() const { return std::pow(std::sqrt(r * r + i * i), ComplexConstants<F>::OneThird); }
};

using Complex = BasicComplex<float>;
using ComplexD = BasicComplex<double>;

}  // namespace Oxnar
