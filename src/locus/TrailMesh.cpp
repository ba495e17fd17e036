/*
 * Refills a mesh by copying in vertices, then triangles; the bounds are computed only in the
 * triangle step, from the vertices held by then.
 */
#include "locus/TrailMesh.h"

#include <algorithm>

void TrailMesh::Clear() {
    vertices.clear();
    indices.clear();
    boundsMin = boundsMax = Vec3{};
    ++version;
}

void TrailMesh::SetVertices(const std::vector<Vec3>& positions) {
    vertices.assign(positions.begin(), positions.end());
    ++version;
}

void TrailMesh::SetTriangles(const std::vector<int>& triangleIndices) {
    indices.assign(triangleIndices.begin(), triangleIndices.end());
    // Starting from a real vertex keeps the origin out of the box: x values 3 and 5 give 3 to 5,
    // not 0 to 5.
    boundsMin = boundsMax = vertices.empty() ? Vec3{} : vertices.front();
    for (const Vec3& v : vertices) {
        boundsMin = {std::min(boundsMin.x, v.x), std::min(boundsMin.y, v.y), std::min(boundsMin.z, v.z)};
        boundsMax = {std::max(boundsMax.x, v.x), std::max(boundsMax.y, v.y), std::max(boundsMax.z, v.z)};
    }
    ++version;
}
