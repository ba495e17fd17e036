#pragma once

#include "platform/Color.h"
#include "platform/render/Matrix4x4.h"
#include "platform/ui/UiVertex.h"

class GlState;

// Draws triangle lists of UiVertex with the user-interface atlas: the canvases, lines, trails and particles.
// Vertex colours are premultiplied by their alpha (Premultiply), so blended and added triangles share one
// draw. Owns the atlas texture (uploaded when the atlas is rebuilt) and one vertex buffer kept from frame to
// frame: it only grows, so a steady frame neither allocates on the CPU nor makes the driver allocate (and
// clear) fresh storage for it. Needs a current GL context from Init to Shutdown.
class GlSpriteBatch {
public:
    bool Init();
    void Shutdown();
    // A new frame: its draws write the buffer from the start again. Within a frame each draw's vertices go
    // after the previous ones, so no draw of the frame overwrites another's.
    void BeginFrame() { used_ = 0; }
    // One draw call of the vertices transformed by matrix, with premultiplied blending and the atlas on unit
    // 0; nothing when empty. Depth and culling are the caller's. Returns whether it drew.
    bool Draw(const UiVertexList& vertices, const Matrix4x4& matrix, GlState& state);

    // A straight-alpha colour as the batch takes it; an added colour keeps its strength in rgb and has no
    // alpha, so it covers nothing.
    static Color Premultiply(const Color& c, bool additive = false) {
        return {c.r * c.a, c.g * c.a, c.b * c.a, additive ? 0.0f : c.a};
    }

private:
    void UploadAtlasIfChanged(GlState& state);
    unsigned program_ = 0;
    int matrix_ = -1;
    unsigned vao_ = 0, vbo_ = 0, texture_ = 0;
    size_t capacity_ = 0, used_ = 0;
    int atlasVersion_ = -1;
};
