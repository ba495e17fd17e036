/*
 * Streams lists of UI vertices to GL and draws them with one shared single-channel atlas. Init
 * builds the program, vertex layout and texture name. Draw binds through GlState, refreshes the
 * atlas if its version moved, appends the vertices to the buffer and draws just that range. The
 * write offset runs on from draw to draw until BeginFrame rewinds it, so BeginFrame belongs before
 * a frame's first Draw.
 */
#include "platform/render/GlSpriteBatch.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/GlApi.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlState.h"
#include "platform/ui/UiAtlas.h"

bool GlSpriteBatch::Init() {
    if (program_)
        return true;
    program_ = GlProgram::Link(GlShaders::kSpriteVertex, GlShaders::kSpriteFragment, "sprite");
    if (!program_)
        return false;
    matrix_ = glGetUniformLocation(program_, "uMatrix");
    // glUniform1i acts on the program in use, so it is bound for the sampler setup. These binds go
    // past GlState's cache.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
    glUseProgram(0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The pointer calls record the buffer bound at that moment, so vbo_ must be bound first. Draw
    // may give vbo_ new storage later without repeating this, as the buffer name stays the same.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    glGenTextures(1, &texture_);
    return true;
}

void GlSpriteBatch::Shutdown() {
    if (program_)
        glDeleteProgram(program_);
    if (vao_)
        glDeleteVertexArrays(1, &vao_);
    if (vbo_)
        glDeleteBuffers(1, &vbo_);
    if (texture_)
        glDeleteTextures(1, &texture_);
    program_ = vao_ = vbo_ = texture_ = 0;
    // Zero capacity makes the next Draw allocate, which also resets used_.
    capacity_ = 0;
    atlasVersion_ = -1;
}

void GlSpriteBatch::UploadAtlasIfChanged(GlState& state) {
    const UiAtlas& atlas = UiAtlas::Get();
    // Bound even when the version matches, since the draw samples unit 0; it also directs the
    // upload below to this texture.
    state.BindTexture(0, texture_);
    if (atlas.version() == atlasVersion_)
        return;
    // Rows are tightly packed single bytes; GL's default alignment of 4 would expect padding for
    // widths not divisible by 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, UiAtlas::kWidth, UiAtlas::kHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    // Sprite cells are kept apart by 8 transparent texels: beyond level 3 a mip texel would mix cells.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlasVersion_ = atlas.version();
}

bool GlSpriteBatch::Draw(const UiVertexList& vertices, const Matrix4x4& matrix, GlState& state) {
    if (vertices.empty() || !program_)
        return false;
    state.UseProgram(program_);
    UploadAtlasIfChanged(state);
    state.SetBlend(GlState::Blend::Premultiplied);
    glUniformMatrix4fv(matrix_, 1, GL_FALSE, matrix.m);
    state.BindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = vertices.size() * sizeof(UiVertex);
    // With capacity 1000, used 900 and 300 new bytes, 1200 does not fit: capacity becomes
    // max(1200, 2000) = 2000 and writing restarts at 0.
    if (used_ + bytes > capacity_) {
        // New storage, large enough for the frame so far: the draws made already keep the old one.
        capacity_ = std::max(used_ + bytes, capacity_ * 2);
        used_ = 0;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(used_), static_cast<GLsizeiptr>(bytes),
                    vertices.data());
    // The division is exact, because used_ grows by whole vertices only.
    state.DrawTriangles(static_cast<int>(used_ / sizeof(UiVertex)), static_cast<int>(vertices.size()));
    used_ += bytes;
    return true;
}
