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

// Appends the two triangles of an axis-aligned quad from (x0, y0) to (x1, y1) with its atlas corners.
inline void PushUiQuad(UiVertexList& out, float x0, float y0, float x1, float y1, float u0, float v0,
                       float u1, float v1, const Color& c) {
    const UiVertex a{{x0, y0, 0}, u0, v0, c}, b{{x1, y0, 0}, u1, v0, c}, d{{x1, y1, 0}, u1, v1, c},
        e{{x0, y1, 0}, u0, v1, c};
    out.push_back(a);
    out.push_back(b);
    out.push_back(d);
    out.push_back(a);
    out.push_back(d);
    out.push_back(e);
}
