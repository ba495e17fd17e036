#pragma once

#include <vector>

#include "platform/Color.h"
#include "platform/Vec3.h"

// One vertex of the user-interface, particle and trail batches: position, atlas coordinates and colour.
struct UiVertex {
    Vec3 position;
    float u = 0.0f;
    float v = 0.0f;
    Color color;
};

// Triangles (three vertices each) of one batch, in the space of whoever builds them.
using UiVertexList = std::vector<UiVertex>;
