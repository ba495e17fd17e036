#include <cmath>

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
    };
    for (const Case& c : cases) {
        float x0 = 123, x1 = 456;
        EXPECT_EQ(Equations::SolveQuadratic(x0, x1, c.a, c.b, c.c), c.count)
            << c.a << " " << c.b << " " << c.c;
        EXPECT_FLOAT_EQ(x0, c.x0) << c.a << " " << c.b << " " << c.c;
        EXPECT_FLOAT_EQ(x1, c.x1) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(Equations, CubicWithThreeRealRootsReportsThemInCandidateOrder) {
    // In doubles the pair (u1, v2) is the closest to real, so the candidates u+v, u*w^2 + v*w and
    // u*w + v*w^2 give 1, 3, 2 in that order.
    float x0, x1, x2;
    EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 1, -6, 11, -6), 3);
    EXPECT_NEAR(x0, 1.0f, 1e-4f);
    EXPECT_NEAR(x1, 3.0f, 1e-4f);
    EXPECT_NEAR(x2, 2.0f, 1e-4f);
    // In floats u0 + v0 rounds to exactly real and wins the tie, giving the same roots as 3, 2, 1.
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 1, -6, 11, -6), 3);
    EXPECT_NEAR(x0, 3.0f, 1e-3f);
    EXPECT_NEAR(x1, 2.0f, 1e-3f);
    EXPECT_NEAR(x2, 1.0f, 1e-3f);
}

TEST(Equations, CubicWithOneRealRootMarksTheOthers) {
    float x0, x1, x2;
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 1, 0, 0, -8), 1);
    EXPECT_NEAR(x0, 2.0f, 0.01f);
    EXPECT_EQ(x1, kNoRoot);
    EXPECT_EQ(x2, kNoRoot);
    EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 2, 0, 0, -16), 1);
    EXPECT_NEAR(x0, 2.0f, 0.01f);
    EXPECT_EQ(x1, kNoRoot);
}

TEST(Equations, TinyLeadingCoefficientFallsBackOnlyInTheFloatSolver) {
    // 0.001 x^3 + x^2 - 3x + 2: the float solver drops the cubic term (|a| < epsilon).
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
