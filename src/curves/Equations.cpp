#include "curves/Equations.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace Oxnar {

namespace {

bool AllFinite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Writes the roots that a float can hold, in order, to the outputs; the rest get the marker.
int WriteRoots(const double* roots, int count, float* const* outputs, int outputCount) {
    int written = 0;
    for (int k = 0; k < count; ++k) {
        const float root = static_cast<float>(roots[k]);
        if (std::isfinite(root))
            *outputs[written++] = root;
    }
    for (int k = written; k < outputCount; ++k)
        *outputs[k] = Equations::NoRoot;
    return written;
}

double Cubic(double a, double b, double c, double d, double x) {
    return ((a * x + b) * x + c) * x + d;
}

// A few Newton steps on the original cubic, each kept only while it brings the value closer to zero;
// they recover the digits that the scaled closed form loses on roots much smaller than the largest.
double Polish(double a, double b, double c, double d, double x) {
    double value = std::fabs(Cubic(a, b, c, d, x));
    for (int step = 0; step < 3 && value > 0.0; ++step) {
        const double slope = (3.0 * a * x + 2.0 * b) * x + c;
        if (slope == 0.0)
            break;
        const double next = x - Cubic(a, b, c, d, x) / slope;
        const double nextValue = std::fabs(Cubic(a, b, c, d, next));
        if (!(nextValue < value))
            break;
        x = next;
        value = nextValue;
    }
    return x;
}

// The power of two nearest above the size of the roots of x^3 + B x^2 + C x + D, so that the cubic in
// z = x / s has coefficients of at most 1: nothing overflows or underflows, and the threshold on
// imaginary parts is relative to the size of the roots.
double RootScale(double B, double C, double D) {
    const double size = std::max({std::fabs(B), std::sqrt(std::fabs(C)), std::cbrt(std::fabs(D))});
    if (size == 0.0)
        return 1.0;
    int exponent = 0;
    std::frexp(size, &exponent);
    return std::ldexp(1.0, exponent);
}

// Cardano's formula for a*x^3 + b*x^2 + c*x + d = 0 with a != 0, in doubles on the scaled cubic.
// The real root is always reported; the other two candidates count as real when their imaginary part is
// below epsilon times the scale of the roots. Three distinct real roots come largest first.
int SolveCardano(double a, double b, double c, double d, double epsilon, double* roots) {
    const double B0 = b / a;
    const double C0 = c / a;
    const double D0 = d / a;
    const double s = RootScale(B0, C0, D0);
    const double B = B0 / s;
    const double C = C0 / s / s;
    const double D = D0 / s / s / s;
    // Depressed cubic y^3 + 3p y + 2q = 0 with z = y - B/3.
    const double p = (C - B * B / 3.0) / 3.0;
    const double q = (D - C * B / 3.0 + 2.0 * B * B * B / 27.0) / 2.0;
    const double discriminant = p * p * p + q * q;
    const double shift = B / 3.0;
    int count = 0;
    if (discriminant < 0.0) {
        // Three real roots 2 sqrt(-p) cos((phi + 2 pi k) / 3): u and v are complex conjugates.
        const double m = 2.0 * std::sqrt(-p);
        const double third = std::atan2(std::sqrt(-discriminant), -q) / 3.0;
        const double turn = 2.0 * std::numbers::pi / 3.0;
        for (double angle : {third, third - turn, third + turn})
            roots[count++] = m * std::cos(angle) - shift;
    } else {
        // u^3 and v^3 are real; u takes the one without cancellation and v = -p / u.
        const double root = std::sqrt(discriminant);
        const double u = std::cbrt(q >= 0.0 ? -q - root : -q + root);
        const double v = u == 0.0 ? 0.0 : -p / u;
        roots[count++] = u + v - shift;
        // The other two candidates: -(u + v) / 2 +- i (sqrt(3) / 2)(u - v).
        const double imaginary = std::numbers::sqrt3 / 2.0 * std::fabs(u - v);
        if (imaginary < epsilon) {
            const double real = -(u + v) / 2.0 - shift;
            roots[count++] = real;
            roots[count++] = real;
        }
    }
    for (int k = 0; k < count; ++k)
        roots[k] = Polish(a, b, c, d, roots[k] * s);
    return count;
}

// Whether a*x^3 is below epsilon times b*x^2 where the roots of b*x^2 + c*x + d lie (|x| up to
// max(|c/b|, sqrt|d/b|)). The test does not change when every coefficient is multiplied by one factor,
// nor when x is measured in another unit. Without a quadratic term the cubic term always counts.
bool CubicTermNegligible(float a, float b, float c, float d, float epsilon) {
    if (b == 0.0f)
        return false;
    const double B = std::fabs(static_cast<double>(b));
    const double rootSize = std::max(std::fabs(c / B), std::sqrt(std::fabs(d / B)));
    return std::fabs(static_cast<double>(a)) * rootSize < epsilon * B;
}

// Non-finite coefficients have no roots; a cubic term that `negligible` drops leaves the quadratic.
int SolveCubicUnless(bool negligible, float& x0, float& x1, float& x2, float a, float b, float c, float d,
                     float epsilon) {
    if (!AllFinite({a, b, c, d})) {
        x0 = x1 = x2 = Equations::NoRoot;
        return 0;
    }
    if (a == 0.0f || negligible) {
        x2 = Equations::NoRoot;
        return Equations::SolveQuadratic(x0, x1, b, c, d);
    }
    double roots[3];
    const int count = SolveCardano(a, b, c, d, epsilon, roots);
    float* const outputs[3] = {&x0, &x1, &x2};
    return WriteRoots(roots, count, outputs, 3);
}

}  // namespace

int Equations::SolveLinear(float& x, float a, float b) {
    if (a != 0.0f && AllFinite({a, b})) {
        const double root = -static_cast<double>(b) / a;
        float* const outputs[1] = {&x};
        return WriteRoots(&root, 1, outputs, 1);
    }
    x = NoRoot;
    return 0;
}

int Equations::SolveQuadratic(float& x0, float& x1, float a, float b, float c) {
    if (!AllFinite({a, b, c})) {
        x0 = NoRoot;
        x1 = NoRoot;
        return 0;
    }
    if (a == 0.0f) {
        x1 = NoRoot;
        return SolveLinear(x0, b, c);
    }
    // In doubles the squares and products of floats neither overflow nor underflow, and b^2 and 4ac are
    // exact, so the discriminant is rounded once.
    const double A = a;
    const double B = b;
    const double C = c;
    const double discriminant = B * B - 4.0 * A * C;
    if (discriminant < 0.0) {
        x0 = NoRoot;
        x1 = NoRoot;
        return 0;
    }
    // The root without cancellation, q / a, and the other one from the product of the roots, c / q.
    const double q = -0.5 * (B + (B >= 0.0 ? std::sqrt(discriminant) : -std::sqrt(discriminant)));
    // q is 0 only for a*x^2 = 0, whose product formula would be 0/0: the double root 0.
    const double roots[2] = {q / A, q == 0.0 ? 0.0 : C / q};
    float* const outputs[2] = {&x0, &x1};
    return WriteRoots(roots, 2, outputs, 2);
}

int Equations::SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon) {
    return SolveCubicUnless(CubicTermNegligible(a, b, c, d, epsilon), x0, x1, x2, a, b, c, d, epsilon);
}

int Equations::SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon) {
    return SolveCubicUnless(false, x0, x1, x2, a, b, c, d, epsilon);
}

}  // namespace Oxnar
