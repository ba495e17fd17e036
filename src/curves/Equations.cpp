#include "curves/Equations.h"

#include <cmath>

#include "curves/Complex.h"

namespace Oxnar {

namespace {

template <typename F>
struct Omega;
template <>
struct Omega<float> {
    static constexpr float HalfSqrt3 = 0.8660254f;
};
template <>
struct Omega<double> {
    static constexpr double HalfSqrt3 = 0.8660254037844385;
};

// Cardano's formula for a*x^3 + b*x^2 + c*x + d = 0 with a != 0, in precision F.
template <typename F>
int SolveCardano(float* roots, F a, F b, F c, F d, F epsilon) {
    using C = BasicComplex<F>;
    const F inverse = F(1) / a;
    const F B = b * inverse;
    const F Cc = c * inverse;
    const F D = d * inverse;
    const F p = (Cc - B * B / 3) / 3;
    const F q = (D - Cc * B / 3 + 2 * B * B * B / 27) / 2;

    C s1, s2;
    C(p * p * p + q * q, 0).Sqrt(s1, s2);
    const C minusQ(-q, 0);
    C U = C::CreateAdd(s1, minusQ);
    C V = C::CreateAdd(s2, minusQ);
    C u[3], v[3];
    U.CubicRoot(u[0], u[1], u[2]);
    V.CubicRoot(v[0], v[1], v[2]);

    // Pair the cube roots so that u + v is as close to real as possible; ties keep the earlier pair.
    static constexpr int kPairs[6][2] = {{0, 1}, {0, 0}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    int chosen = 0;
    F smallest = std::fabs(C::CreateAdd(u[0], v[1]).i);
    for (int k = 1; k < 6; ++k) {
        F imaginary = std::fabs(C::CreateAdd(u[kPairs[k][0]], v[kPairs[k][1]]).i);
        if (imaginary < smallest) {
            smallest = imaginary;
            chosen = k;
        }
    }
    const C& uc = u[kPairs[chosen][0]];
    const C& vc = v[kPairs[chosen][1]];
    const C omega(F(-0.5), Omega<F>::HalfSqrt3);
    const C omega2 = C::CreateConjucate(omega);
    const C candidates[3] = {C::CreateAdd(uc, vc),
                             C::CreateAdd(C::CreateMul(uc, omega2), C::CreateMul(vc, omega)),
                             C::CreateAdd(C::CreateMul(uc, omega), C::CreateMul(vc, omega2))};
    int count = 0;
    for (const C& y : candidates) {
        if (std::fabs(y.i) < epsilon)
            roots[count++] = static_cast<float>(y.r - B / 3);
    }
    for (int k = count; k < 3; ++k)
        roots[k] = Equations::NoRoot;
    return count;
}

template <typename F>
int SolveCubicIn(float& x0, float& x1, float& x2, F a, F b, F c, F d, F epsilon) {
    float roots[3];
    int count = SolveCardano<F>(roots, a, b, c, d, epsilon);
    x0 = roots[0];
    x1 = roots[1];
    x2 = roots[2];
    return count;
}

}  // namespace

int Equations::SolveLinear(float& x, float a, float b) {
    if (a != 0.0f) {
        x = -b / a;
        return 1;
    }
    x = NoRoot;
    return 0;
}

int Equations::SolveQuadratic(float& x0, float& x1, float a, float b, float c) {
    if (a == 0.0f) {
        x1 = NoRoot;
        return SolveLinear(x0, b, c);
    }
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) {
        x0 = NoRoot;
        x1 = NoRoot;
        return 0;
    }
    const float root = std::sqrt(discriminant);
    x0 = (b >= 0.0f ? -b - root : -b + root) / (2.0f * a);
    // x0 is 0 only for a*x^2 = 0, whose product formula would be 0/0: report the double root 0.
    x1 = x0 == 0.0f ? 0.0f : c / (a * x0);
    return 2;
}

int Equations::SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon) {
    if (std::fabs(a) < epsilon) {
        x2 = NoRoot;
        return SolveQuadratic(x0, x1, b, c, d);
    }
    return SolveCubicIn<float>(x0, x1, x2, a, b, c, d, epsilon);
}

int Equations::SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon) {
    if (a == 0.0f) {
        x2 = NoRoot;
        return SolveQuadratic(x0, x1, b, c, d);
    }
    return SolveCubicIn<double>(x0, x1, x2, a, b, c, d, epsilon);
}

}  // namespace Oxnar
