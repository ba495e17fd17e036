#pragma once

#include <limits>

namespace Oxnar {

// Real roots of linear, quadratic and cubic equations with real coefficients. Each solver returns the
// number of roots written; outputs that receive no root hold NoRoot. Only roots a float can hold are
// written, and a coefficient that is NaN or infinite gives no root at all.
class Equations {
public:
    static constexpr float NoRoot = std::numeric_limits<float>::lowest();

    // a*x + b = 0.
    static int SolveLinear(float& x, float a, float b);
    // a*x^2 + b*x + c = 0, in doubles, in the cancellation-free form: x0 = q/a and x1 = c/q with
    // q = -(b + sign(b) sqrt(b^2 - 4ac)) / 2; a double root is reported twice (2 roots).
    // With a = 0 it is the linear equation b*x + c = 0 (x1 = NoRoot).
    static int SolveQuadratic(float& x0, float& x1, float a, float b, float c);
    // a*x^3 + b*x^2 + c*x + d = 0 by Cardano's formula, computed in doubles. A cubic term that stays
    // below epsilon times the quadratic term where the quadratic's roots lie (|a| * r < epsilon * |b|
    // with r = max(|c/b|, sqrt|d/b|)) is dropped and the quadratic b*x^2 + c*x + d solved instead.
    // The real root is always reported. When the other two are complex, they count as real (the same
    // value twice) if their imaginary part is below epsilon times the size of the roots (the power of
    // two just above max(|b/a|, sqrt|c/a|, cbrt|d/a|)); three distinct real roots come largest first.
    static int SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon = 0.01f);
    // The same, except that only a = 0 falls back to the quadratic.
    static int SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon = 0.01f);
};

}  // namespace Oxnar
