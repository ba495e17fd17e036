#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "curves/Complex.h"
#include "curves/Equations.h"

using Oxnar::Complex;
using Oxnar::ComplexD;
using Oxnar::Equations;

namespace {

constexpr float kNoRoot = -3.4028235e38f;

TEST(Equations, NoRootMarkerIsTheLowestFloat) {
    EXPECT_EQ(Equations::NoRoot, kNoRoot);
}

TEST(Equations, Linear) {
    float x = 0;
    EXPECT_EQ(Equations::SolveLinear(x, 2, -3), 1);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_EQ(Equations::SolveLinear(x, 0, 5), 0);
    EXPECT_EQ(x, kNoRoot);
}

TEST(Equations, Quadratic) {
    struct Case {
        float a, b, c;
        int count;
        float x0, x1;
    };
    const Case cases[] = {
        {1, -3, 2, 2, 2, 1},             // b < 0: larger root first by the cancellation-free form
        {1, 3, 2, 2, -2, -1},            // b >= 0
        {1, 0, 1, 0, kNoRoot, kNoRoot},  // complex roots
        {0, 2, -4, 1, 2, kNoRoot},       // linear
        {0, 0, 1, 0, kNoRoot, kNoRoot},  // no equation
        {1, -2, 1, 2, 1, 1},             // double root reported twice
        {3, 0, 0, 2, 0, 0},              // a*x^2 = 0: double root 0, not 0/0
        // b^2 - 4ac would overflow a float: computed in doubles.
        {1e30f, 3e30f, 2e30f, 2, -2, -1},
        {1, 2e19f, 1e19f, 2, -2e19f, -0.5f},
        // The root -1e40 is beyond a float; the other one, -1, is kept.
        {1e-40f, 1, 1, 1, -1, kNoRoot},
        // A coefficient that is not a number has no roots.
        {NAN, 1, 1, 0, kNoRoot, kNoRoot},
        {1, NAN, -1, 0, kNoRoot, kNoRoot},
        {1, 1, INFINITY, 0, kNoRoot, kNoRoot},
    };
    for (const Case& c : cases) {
        float x0 = 123, x1 = 456;
        EXPECT_EQ(Equations::SolveQuadratic(x0, x1, c.a, c.b, c.c), c.count)
            << c.a << " " << c.b << " " << c.c;
        EXPECT_FLOAT_EQ(x0, c.x0) << c.a << " " << c.b << " " << c.c;
        EXPECT_FLOAT_EQ(x1, c.x1) << c.a << " " << c.b << " " << c.c;
    }
}

// One cubic case for either solver: the roots expected in order, each within a tolerance relative to
// its size (at least 1e-5).
struct CubicCase {
    const char* name;
    bool doubles;
    float a, b, c, d;
    std::vector<float> roots;
};

int SolveCase(const CubicCase& c, float& x0, float& x1, float& x2) {
    return c.doubles ? Equations::SolveCubicD(x0, x1, x2, c.a, c.b, c.c, c.d)
                     : Equations::SolveCubic(x0, x1, x2, c.a, c.b, c.c, c.d);
}

TEST(Equations, CubicRootsInOrderAtEveryScale) {
    const CubicCase cases[] = {
        // Three distinct real roots come largest first.
        {"(x-1)(x-2)(x-3)", true, 1, -6, 11, -6, {3, 2, 1}},
        {"(x-1)(x-2)(x-3) in floats", false, 1, -6, 11, -6, {3, 2, 1}},
        {"x^3 - 8", false, 1, 0, 0, -8, {2}},
        {"2x^3 - 16", true, 2, 0, 0, -16, {2}},
        {"x^3 - 1", true, 1, 0, 0, -1, {1}},
        {"x^3 - 1 in floats", false, 1, 0, 0, -1, {1}},
        // |q| large: the real root is kept however far the complex pair lies from the real axis.
        {"x^3 - 1000", true, 1, 0, 0, -1000, {10}},
        {"x^3 + x - 1000", false, 1, 0, 1, -1000, {9.966667f}},
        {"x^3 - 1e30", true, 1, 0, 0, -1e30f, {1e10f}},
        {"x^3 + x + 1e36", false, 1, 0, 1, 1e36f, {-1e12f}},
        // A triple root far from 0, and the same cubic with every coefficient tiny or huge.
        {"(x-1000)^3", false, 1, -3000, 3e6f, -1e9f, {1000, 1000, 1000}},
        {"(x-1000)^3 in doubles", true, 1, -3000, 3e6f, -1e9f, {1000, 1000, 1000}},
        {"1e-30 (x-1)(x-2)(x-3)", false, 1e-30f, -6e-30f, 11e-30f, -6e-30f, {3, 2, 1}},
        {"3e37 (x-1)(x-2)(x-3)", false, 3e37f, -1.8e38f, 3.3e38f, -1.8e38f, {3, 2, 1}},
        // A double root reported twice, after the single one.
        {"(x-1)^2 (x+2)", false, 1, 0, -3, 2, {-2, 1, 1}},
        {"x^3 = 0", true, 5, 0, 0, 0, {0, 0, 0}},
        // Coefficients that are not numbers have no roots.
        {"NaN d", true, 1, 0, 0, NAN, {}},
        {"infinite b", false, 1, INFINITY, 0, 1, {}},
    };
    for (const CubicCase& c : cases) {
        float x[3] = {123, 456, 789};
        const int count = SolveCase(c, x[0], x[1], x[2]);
        ASSERT_EQ(count, static_cast<int>(c.roots.size())) << c.name;
        for (int k = 0; k < 3; ++k) {
            if (k < count) {
                const float expected = c.roots[static_cast<std::size_t>(k)];
                EXPECT_NEAR(x[k], expected, std::max(1e-5f, 1e-5f * std::fabs(expected))) << c.name << " root " << k;
            } else {
                EXPECT_EQ(x[k], kNoRoot) << c.name << " slot " << k;
            }
        }
    }
}

TEST(Equations, EpsilonOnImaginaryPartsIsRelativeToTheRoots) {
    // x^3 - 3x^2 + (3 + e)x - (1 + e) = (x - 1)(x^2 - 2x + 1 + e): roots 1 and 1 +- i sqrt(e). The pair
    // counts as real below epsilon times the scale of the roots, whatever unit the cubic is written in
    // (units that are powers of two, so that the float coefficients scale exactly).
    for (float unit : {1.0f, std::ldexp(1.0f, -34), std::ldexp(1.0f, 34)}) {
        float x0, x1, x2;
        const float e = 1e-6f;  // pair 1 +- 0.001i
        EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 1, -3 * unit, (3 + e) * unit * unit, -(1 + e) * unit * unit * unit),
                  3)
            << unit;
        EXPECT_NEAR(x1 / unit, 1.0f, 1e-3f) << unit;
        const float f = 0.25f;  // pair 1 +- 0.5i
        EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 1, -3 * unit, (3 + f) * unit * unit, -(1 + f) * unit * unit * unit),
                  1)
            << unit;
        EXPECT_NEAR(x0 / unit, 1.0f, 1e-4f) << unit;
        EXPECT_EQ(x1, kNoRoot);
        // A zero epsilon still reports the real root.
        EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 1, -3 * unit, (3 + e) * unit * unit, -(1 + e) * unit * unit * unit, 0.0f),
                  1)
            << unit;
    }
}

TEST(Equations, CubicsBuiltFromKnownRootsGiveThemBackAtAnyScale) {
    // Cubics k (x - r1)(x - r2)(x - r3), or k (x - r1)((x - re)^2 + im^2), with roots and factors over
    // many orders of magnitude (float coefficients): every reported root lies near a true one, and the count is right
    // whenever the roots are well apart.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int n = 0; n < 4000; ++n) {
        // Roots within 1e-8 .. 1e8 and factors within 1e-6 .. 1e6 keep every coefficient a normal float.
        const double scale = std::pow(10.0, 8.0 * unit(random));
        const double k = std::pow(10.0, 6.0 * unit(random));
        const double r1 = scale * unit(random), r2 = scale * unit(random), r3 = scale * unit(random);
        const bool complexPair = n % 2 == 1;
        const double c2 = complexPair ? r2 * r2 + r3 * r3 : r2 * r3;
        const double s2 = complexPair ? 2 * r2 : r2 + r3;
        const double coefficients[4] = {k, -k * (r1 + s2), k * (r1 * s2 + c2), -k * r1 * c2};
        float x[3];
        const int count = Equations::SolveCubicD(x[0], x[1], x[2], static_cast<float>(coefficients[0]),
                                                 static_cast<float>(coefficients[1]),
                                                 static_cast<float>(coefficients[2]),
                                                 static_cast<float>(coefficients[3]));
        const double size = std::max({std::fabs(r1), std::fabs(r2), std::fabs(r3)});
        const double gap = complexPair ? std::fabs(r3)
                                       : std::min({std::fabs(r1 - r2), std::fabs(r1 - r3), std::fabs(r2 - r3)});
        if (gap > 0.05 * size) {
            EXPECT_EQ(count, complexPair ? 1 : 3) << r1 << " " << r2 << " " << r3 << " pair " << complexPair;
        }
        ASSERT_GE(count, 1) << r1 << " " << r2 << " " << r3;
        for (int i = 0; i < count; ++i) {
            double nearest = std::fabs(x[i] - r1);
            if (complexPair)
                nearest = std::min(nearest, std::hypot(x[i] - r2, r3));
            else
                nearest = std::min({nearest, std::fabs(x[i] - r2), std::fabs(x[i] - r3)});
            EXPECT_LE(nearest, 1e-3 * size) << "root " << x[i] << " of " << r1 << " " << r2 << " " << r3;
        }
    }
}

TEST(Equations, TinyLeadingCoefficientFallsBackOnlyInTheFloatSolver) {
    // 0.001 x^3 + x^2 - 3x + 2: the float solver drops the cubic term, small beside
    // the quadratic term where the quadratic's roots lie (|a| r < epsilon |b|: 0.001 * 3 < 0.01 * 1).
    float x0, x1, x2;
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 0.001f, 1, -3, 2), 2);
    EXPECT_FLOAT_EQ(x0, 2.0f);
    EXPECT_FLOAT_EQ(x1, 1.0f);
    EXPECT_EQ(x2, kNoRoot);
    // The double solver keeps it and finds the far root near -1003 as well.
    int count = Equations::SolveCubicD(x0, x1, x2, 0.001f, 1, -3, 2);
    ASSERT_EQ(count, 3);
    for (float root : {x0, x1, x2}) {
        double r = root;
        EXPECT_NEAR(0.001 * r * r * r + r * r - 3 * r + 2, 0.0, 0.05 * std::max(1.0, r * r / 1000)) << root;
    }
    EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 0, 1, -3, 2), 2);
    EXPECT_EQ(x2, kNoRoot);
}

TEST(Complex, ArithmeticInPlaceAndCreated) {
    const Complex a(1, 2), b(3, -1);
    Complex product = Complex::CreateMul(a, b);
    EXPECT_EQ(product.r, 5.0f);
    EXPECT_EQ(product.i, 5.0f);
    Complex c = a;
    c.Madd(a, b);
    EXPECT_EQ(c.r, 6.0f);
    EXPECT_EQ(c.i, 7.0f);
    c.Sub(b);
    c.Mul(Complex(0, 1));
    EXPECT_EQ(c.r, -8.0f);
    EXPECT_EQ(c.i, 3.0f);
    c.Conjugate();
    EXPECT_EQ(c.i, -3.0f);
    EXPECT_EQ(Complex::CreateConjucate(a).i, -2.0f);
    EXPECT_EQ(Complex::CreateAdd(a, b).r, 4.0f);
    EXPECT_EQ(Complex(2.5f).i, 0.0f);
    EXPECT_EQ(Complex(1.0f, -2.5f).ToString(), "(1.000, -2.500)");
}

TEST(Complex, SquareAndCubeRootsMultiplyBack) {
    ComplexD x0, x1;
    ComplexD(-4, 0).Sqrt(x0, x1);
    EXPECT_NEAR(x0.r, 0.0, 1e-6);
    EXPECT_NEAR(x0.i, 2.0, 1e-6);
    EXPECT_NEAR(x1.r, 0.0, 1e-6);
    EXPECT_NEAR(x1.i, -2.0, 1e-6);

    const Complex z(3, -4);
    Complex r0, r1, r2;
    z.CubicRoot(r0, r1, r2);
    for (const Complex& root : {r0, r1, r2}) {
        Complex cube = Complex::CreateMul(Complex::CreateMul(root, root), root);
        EXPECT_NEAR(cube.r, 3.0f, 1e-4f);
        EXPECT_NEAR(cube.i, -4.0f, 1e-4f);
    }
    Complex principal;
    z.CubicRoot(principal);
    EXPECT_EQ(principal.r, r0.r);
    EXPECT_EQ(principal.i, r0.i);
}

}  // namespace
