/*
 * Keeps a shadow copy of GL state so that redundant switches are dropped. The setters compare a
 * request with the cached value and, when it differs, store it, call GL and raise stateChanges.
 * The draw methods go straight to GL and add to the draw and triangle counts. The cache holds only
 * while this state is changed through the same object; after a change made elsewhere, Forget must
 * run before the next setter.
 */
#include "platform/render/GlState.h"

#include <algorithm>

#include "platform/render/GlApi.h"

namespace {

// Sets a cached flag; true when GL had to be called.
bool Switch(int& cached, bool on, GLenum capability) {
    // The cache holds -1, 0 or 1; -1 equals neither request, so the first call after Forget
    // reaches GL.
    const int value = on ? 1 : 0;
    if (cached == value)
        return false;
    cached = value;
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
    return true;
}

}  // namespace

// Assigning a fresh object restores every member's initialiser, so a newly added cached field is
// covered if its default means unknown.
void GlState::Forget() {
    *this = GlState{};
}

void GlState::UseProgram(unsigned program) {
    if (program_ == program)
        return;
    program_ = program;
    glUseProgram(program);
    ++counters_.stateChanges;
}

void GlState::BindVertexArray(unsigned vao) {
    if (vao_ == vao)
        return;
    vao_ = vao;
    glBindVertexArray(vao);
    ++counters_.stateChanges;
}

void GlState::BindTexture(int unit, unsigned texture) {
    if (unit < 0 || unit >= kUnits)
        return;
    // The active unit is where texture uploads go: it follows every bind, cached or not.
    if (activeUnit_ != unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        activeUnit_ = unit;
    }
    // Textures are cached per unit, so one texture can sit on several units. Only the bind is
    // counted, not the change of active unit above.
    if (textures_[unit] == texture)
        return;
    textures_[unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    ++counters_.stateChanges;
}

void GlState::BindFramebuffer(unsigned fbo) {
    if (fbo_ == fbo)
        return;
    fbo_ = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    ++counters_.stateChanges;
}

void GlState::BlitColor(unsigned from, int fromWidth, int fromHeight, unsigned to, int toWidth,
                        int toHeight) {
    // Read and draw targets differ here, which the single fbo_ cannot describe; it is set to
    // unknown below so the next BindFramebuffer really binds. An enabled scissor clips the blit
    // too.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Equal sizes copy pixel for pixel, so no filtering is needed; 1920x1080 into 960x540 takes
    // the linear path.
    const bool same = fromWidth == toWidth && fromHeight == toHeight;
    glBlitFramebuffer(0, 0, fromWidth, fromHeight, 0, 0, toWidth, toHeight, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    fbo_ = kUnknown;
    counters_.stateChanges += 2;
}

void GlState::Viewport(int x, int y, int width, int height) {
    if (viewport_[0] == x && viewport_[1] == y && viewport_[2] == width && viewport_[3] == height)
        return;
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    glViewport(x, y, width, height);
    ++counters_.stateChanges;
}

void GlState::Depth(bool test, bool write) {
    counters_.stateChanges += Switch(depthTest_, test, GL_DEPTH_TEST) ? 1 : 0;
    // The mask is cached apart from the test. GL writes no depth while the test is off, and a
    // false mask also blocks depth clears.
    const int w = write ? 1 : 0;
    if (depthWrite_ != w) {
        depthWrite_ = w;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        ++counters_.stateChanges;
    }
}

void GlState::Cull(bool on) {
    counters_.stateChanges += Switch(cull_, on, GL_CULL_FACE) ? 1 : 0;
}

void GlState::SetBlend(Blend blend) {
    counters_.stateChanges += Switch(blendOn_, blend != Blend::Off, GL_BLEND) ? 1 : 0;
    // Off keeps blend_, because GL keeps its blend function while blending is disabled. Alpha,
    // Off, Alpha therefore toggles GL_BLEND but sets the function once.
    if (blend == Blend::Off || blend_ == static_cast<int>(blend))
        return;
    blend_ = static_cast<int>(blend);
    switch (blend) {
        case Blend::Alpha:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Premultiplied:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // The source is scaled by one minus the target: 0.5 drawn over 0.5 gives 0.5 * 0.5 + 0.5 =
        // 0.75.
        case Blend::Screen:
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            break;
        case Blend::Off:
            break;
    }
    ++counters_.stateChanges;
}

void GlState::PolygonOffset(bool on) {
    counters_.stateChanges += Switch(offset_, on, GL_POLYGON_OFFSET_FILL) ? 1 : 0;
}

void GlState::ColorWrites(bool on) {
    const int value = on ? 1 : 0;
    if (colorWrites_ == value)
        return;
    colorWrites_ = value;
    const GLboolean mask = on ? GL_TRUE : GL_FALSE;
    // The mask applies to colour clears as well as draws.
    glColorMask(mask, mask, mask, mask);
    ++counters_.stateChanges;
}

void GlState::Scissor(int x, int y, int width, int height) {
    counters_.stateChanges += Switch(scissor_, true, GL_SCISSOR_TEST) ? 1 : 0;
    const int box[4] = {x, y, width, height};
    // The box survives NoScissor, so returning to the same rectangle only enables the test again.
    if (std::equal(box, box + 4, scissorBox_))
        return;
    std::copy(box, box + 4, scissorBox_);
    glScissor(x, y, width, height);
    ++counters_.stateChanges;
}

void GlState::NoScissor() {
    counters_.stateChanges += Switch(scissor_, false, GL_SCISSOR_TEST) ? 1 : 0;
}

void GlState::DrawElements(int indexCount) {
    // The null offset starts at the beginning of the index buffer attached to the bound vertex
    // array; indices must be 32-bit.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    ++counters_.drawCalls;
    counters_.triangles += indexCount / 3;
}

void GlState::DrawElementsInstanced(int indexCount, int instances) {
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, instances);
    ++counters_.drawCalls;
    // Widened before multiplying: 1000 triangles times 3,000,000 instances would overflow an int.
    counters_.triangles += static_cast<std::int64_t>(indexCount / 3) * instances;
}

void GlState::DrawTriangles(int first, int vertexCount) {
    glDrawArrays(GL_TRIANGLES, first, vertexCount);
    ++counters_.drawCalls;
    counters_.triangles += vertexCount / 3;
}

void GlState::DrawTriangleStrip(int first, int vertexCount) {
    glDrawArrays(GL_TRIANGLE_STRIP, first, vertexCount);
    ++counters_.drawCalls;
    // Each vertex after the second adds a triangle, so 6 vertices count 4; fewer than 3 count none
    // instead of a negative number.
    counters_.triangles += vertexCount > 2 ? vertexCount - 2 : 0;
}
