#pragma once

#include "platform/render/PrimitiveMesh.h"

// How finely the round primitives (sphere, capsule, cylinder) are tessellated, by how large they look: a
// circle drawn as an n-gon strays r (1 - cos(pi / n)) from the true outline, so the level is the coarsest
// whose stray stays within a tolerance at the circle's radius on screen (or in shadow-map texels). A limb
// across the duel needs a dozen segments; a head or a stone twenty (a sphere of 20 has 70 % of the triangles
// of one of 24); two dozen is the finest, enough for a tree filling a quarter of the screen.
namespace LevelOfDetail {

inline constexpr int kLevels = 5;
inline constexpr int kSegments[kLevels] = {8, 12, 16, 20, 24};

// The coarsest level whose outline stays within tolerance of a circle of radius (both in pixels); the
// finest when none does, the coarsest for a radius within the tolerance (or not a number).
int LevelFor(float radius, float tolerance);

// Segments around the axis at a level (clamped to the known levels).
int Segments(int level);

// The shape at a level: a sphere has half as many rings as segments, a dome and each capsule cap a quarter
// (at least 2), a cylinder its segments around. Capsules are built of height 1 with their `stretch` list (the
// renderer lengthens them); boxes and quads have one level.
PrimitiveMesh Build(PrimitiveMesh::Shape shape, int level);

}  // namespace LevelOfDetail
