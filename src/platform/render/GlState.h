#pragma once

#include <cstdint>

// The GL state the renderer switches, cached so that a call which would set what is already set is never
// made, and counted: draw calls, state changes (program, vertex array, texture, framebuffer, viewport,
// depth, culling, blending, polygon-offset, colour-write and scissor switches actually made) and triangles submitted
// per frame. Buffer uploads and uniforms are not state changes. Needs a current GL context for every call
// but Forget.
class GlState {
public:
    // How a draw is combined with what is in the target.
    enum class Blend {
        Off,
        // Straight alpha: colour * a + target * (1 - a).
        Alpha,
        // Colour already multiplied by its alpha: colour + target * (1 - a); alpha 0 adds.
        Premultiplied,
        // colour + target - colour * target: brightens, never past white.
        Screen,
    };

    struct Counters {
        int drawCalls = 0;
        int stateChanges = 0;
        std::int64_t triangles = 0;
    };

    // Forgets every cached value (the next setter always calls GL) and zeroes the counters: the start of a
    // frame, or after code outside the renderer touched the context.
    void Forget();

    void UseProgram(unsigned program);
    void BindVertexArray(unsigned vao);
    // Binds a 2D texture to a unit (0..kUnits-1) and leaves that unit active, so uploads reach it.
    void BindTexture(int unit, unsigned texture);
    void BindFramebuffer(unsigned fbo);
    // Copies the colour of one framebuffer into another, stretched (linearly when the sizes differ); the
    // framebuffer binding is unknown afterwards.
    void BlitColor(unsigned from, int fromWidth, int fromHeight, unsigned to, int toWidth, int toHeight);
    void Viewport(int x, int y, int width, int height);
    void Depth(bool test, bool write);
    void Cull(bool on);
    void SetBlend(Blend blend);
    void PolygonOffset(bool on);
    // Whether draws write colour (all four channels) or depth alone.
    void ColorWrites(bool on);
    // Limits draws (and clears) to a rectangle of the framebuffer in pixels, or lifts the limit.
    void Scissor(int x, int y, int width, int height);
    void NoScissor();

    // Draws, counted.
    void DrawElements(int indexCount);
    void DrawElementsInstanced(int indexCount, int instances);
    void DrawTriangles(int first, int vertexCount);
    void DrawTriangleStrip(int first, int vertexCount);

    const Counters& counters() const { return counters_; }

    static constexpr int kUnits = 6;

private:
    // -1 (and unknown enums) means "not known": the next setter calls GL.
    static constexpr std::int64_t kUnknown = -1;
    std::int64_t program_ = kUnknown, vao_ = kUnknown, fbo_ = kUnknown;
    std::int64_t textures_[kUnits] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    int activeUnit_ = -1;
    int viewport_[4] = {-1, -1, -1, -1};
    int scissorBox_[4] = {-1, -1, -1, -1};
    int depthTest_ = -1, depthWrite_ = -1, cull_ = -1, blendOn_ = -1, blend_ = -1, offset_ = -1, colorWrites_ = -1,
        scissor_ = -1;
    Counters counters_;
};
