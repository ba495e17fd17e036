#pragma once

#include <string>
#include <vector>

#include "platform/Vec3.h"

// A triangle mesh held as scene data: vertex positions (local to the object that owns it), one triangle list
// (sub-mesh 0) and its bounds. The renderer uploads it when `version` has changed since it last looked.
struct TrailMesh {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    Vec3 boundsMin{};
    Vec3 boundsMax{};
    // Grows by one with every change.
    unsigned version = 0;

    // Empties the mesh; the lists keep their capacity.
    void Clear();
    void SetVertices(const std::vector<Vec3>& positions);
    // Triangles as index triples into the vertices; recalculates the bounds.
    void SetTriangles(const std::vector<int>& triangleIndices);
};
