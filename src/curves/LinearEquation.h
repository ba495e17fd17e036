#pragma once

#include <vector>

#include "platform/Vec3.h"

// Tridiagonal systems of size n = x.size(), stored row by row: entries 3i, 3i+1, 3i+2 of the matrix
// are the coefficients of columns i-1, i and i+1 of row i (entry 0 and entry 3n-1 are never read).
class LinearEquation {
public:
    // Thomas algorithm without pivoting on working copies of aSrc and bSrc; writes the solution into x.
    // Throws CurveError when aSrc holds fewer than 3n entries or bSrc fewer than n values.
    static void SolveTridiagonal(const std::vector<float>& aSrc, const std::vector<float>& bSrc,
                                 std::vector<float>& x);
    // The same with a vector right-hand side: three systems sharing one matrix.
    static void SolveTridiagonal(const std::vector<float>& aSrc, const std::vector<Vec3>& bSrc,
                                 std::vector<Vec3>& x);

    // Diagnostic: one log message, one line per row with the coefficients in their column cells
    // (tab-separated) followed by the right-hand side.
    static void DumpTridiagonal(const std::vector<float>& a, const std::vector<float>& b);
    static void DumpTridiagonal(const std::vector<float>& a, const std::vector<Vec3>& b);
};
