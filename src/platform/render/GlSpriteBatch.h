#pragma once

#include "platform/render/Matrix4x4.h"
#include "platform/ui/UiVertex.h"

// Draws triangle lists of UiVertex with the user-interface atlas: the canvases, particles and trails. Owns
// the atlas texture (uploaded when the atlas is rebuilt) and one streaming vertex buffer. Needs a current GL
// context from Init to Shutdown; the buffer only grows, so a steady frame allocates nothing.
class GlSpriteBatch {
public:
    enum class Blend { Alpha, Additive };

    bool Init();
    void Shutdown();
    // Binds the program and the atlas; call before Draw in a frame's pass.
    void Begin();
    // One draw call of the vertices transformed by matrix; nothing when empty. Returns the draw calls made.
    int Draw(const UiVertexList& vertices, const Matrix4x4& matrix, Blend blend);

    unsigned program() const { return program_; }
    int matrixLocation() const { return matrix_; }
    // The vertex array with the UiVertex layout for a buffer of one's own (cached meshes).
    static void DescribeVertices();

private:
    void UploadAtlasIfChanged();
    unsigned program_ = 0;
    int matrix_ = -1;
    unsigned vao_ = 0, vbo_ = 0, texture_ = 0;
    size_t capacity_ = 0;
    int atlasVersion_ = -1;
};
