#pragma once

#include <limits>

namespace Oxnar {

// Real roots of linear, quadratic and cubic equations with real coefficients. Each solver returns the
// number of roots written; outputs that receive no root hold NoRoot.
class Equations {
public:
    static constexpr float NoRoot = std::numeric_limits<float>::lowest();

    // a*x + b = 0.
    static int SolveLinear(float& x, float a, float b);
    // a*x^2 + b*x + c = 0 in the cancellation-free form; a double root is reported twice (2 roots).
    // With a = 0 it is the linear equation b*x + c = 0 (x1 = NoRoot).
    static int SolveQuadratic(float& x0, float& x1, float a, float b, float c);
    // a*x^3 + b*x^2 + c*x + d = 0 by Cardano's formula in floats. |a| < epsilon solves the quadratic
    // b*x^2 + c*x + d instead. Candidates whose imaginary part is below epsilon count as real roots, in
    // the order u+v, u*w^2 + v*w, u*w + v*w^2; a repeated root may be reported more than once.
    static int SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon = 0.01f);
    // The same computed in doubles (roots rounded to float); only a = 0 falls back to the quadratic.
    static int SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon = 0.01f);
};

}  // namespace Oxnar
