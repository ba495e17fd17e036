/*
 * Maps an apparent radius to a level, a level to a segment count, and that count to a primitive
 * mesh. The functions keep no state, so a level from LevelFor can be passed to Build at any time.
 */
#include "platform/render/LevelOfDetail.h"

#include <algorithm>
#include <cmath>

#include "platform/Mathf.h"

namespace LevelOfDetail {

int LevelFor(float radius, float tolerance) {
    // Written as negations so that a NaN in either argument also returns 0.
    if (!(radius > tolerance) || !(tolerance > 0.0f))
        return 0;
    for (int level = 0; level < kLevels; ++level) {
        const float n = static_cast<float>(kSegments[level]);
        // For radius 100 and tolerance 2, 8 segments stray 7.6, 12 stray 3.4 and 16 stray 1.9,
        // giving level 2.
        if (radius * (1.0f - std::cos(Mathf::Pi / n)) <= tolerance)
            return level;
    }
    return kLevels - 1;
}

int Segments(int level) {
    return kSegments[std::clamp(level, 0, kLevels - 1)];
}

PrimitiveMesh Build(PrimitiveMesh::Shape shape, int level) {
    const int n = Segments(level);
    switch (shape) {
        case PrimitiveMesh::Shape::Sphere:
            return PrimitiveMesh::Sphere(n, n / 2);
        case PrimitiveMesh::Shape::Dome:
            // The smallest count, 8, already gives 2; the floor matters only if a coarser level is
            // added.
            return PrimitiveMesh::Dome(n, std::max(2, n / 4));
        case PrimitiveMesh::Shape::Capsule:
            return PrimitiveMesh::Capsule(1.0f, n, std::max(2, n / 4));
        case PrimitiveMesh::Shape::Cylinder:
            return PrimitiveMesh::Cylinder(n);
        case PrimitiveMesh::Shape::Quad:
            return PrimitiveMesh::Quad();
        case PrimitiveMesh::Shape::Crystal:
            return PrimitiveMesh::Crystal();
        case PrimitiveMesh::Shape::Box:
            break;
    }
    return PrimitiveMesh::Box();
}

}  // namespace LevelOfDetail
