#pragma once

#include "platform/render/Bloom.h"

class GlState;

// The glow of emissive surfaces as a bloom. The bright pass: the glowing surfaces in their glow colour, with
// the opaque surfaces near them drawn black to hide what lies behind, into a source target at half the
// picture's size. The blur: a separable Gaussian at a few levels, each half the size of the one before and
// reaching twice as far; the horizontal half of every level in one draw into side-by-side regions of one
// texture (each level averages the source over its own texel size first), the vertical half as the levels
// are added over the finished picture in a screen blend. The passes run before the picture and the glow is
// laid over it at the end, so the picture itself is never read back: a software rasterizer would have to
// finish drawing it in the middle of the frame, and every pass of its own costs it a round of waking its
// threads. For the same reason the levels can share a framebuffer the caller draws anyway (the shadow map's,
// which writes depth alone): their texture is then made the size of that framebuffer for the caller to
// attach, and the horizontal blur is drawn into it. Needs a current GL context from Init to Shutdown.
class GlBloom {
public:
    // Texture unit of the blurred levels while the picture is drawn.
    static constexpr int kLevelsUnit = 2;

    GlBloom() = default;
    GlBloom(const GlBloom&) = delete;
    GlBloom& operator=(const GlBloom&) = delete;

    bool Init();
    void Shutdown();

    // Binds and clears the bright-pass target (with depth) for a picture of width x height; false (logged
    // once) when the targets cannot be made. Draw the glow sources into it next, then Blur. sharedSide is
    // the side of the square framebuffer the caller offers for the levels (0 for none): when they fit, their
    // texture is made that size (levelsShared()).
    bool BeginSource(int width, int height, const Bloom::Settings& settings, int sharedSide, GlState& state);
    // The horizontal blur of every level, after the sources are drawn: into sharedFbo, a framebuffer with
    // levelsTexture() as its colour, when the levels are shared and it is given, else into their own.
    void Blur(const Bloom::Settings& settings, GlState& state, unsigned sharedFbo = 0);
    // Binds the blurred levels to their texture unit.
    void BindLevels(GlState& state) const;
    // How far the glow of a lit source pixel spreads across the picture, in the picture's pixels (after
    // BeginSource): the reach of the widest level's two blurs and of their filtering, rounded up.
    int ReachPixels(const Bloom::Settings& settings) const;
    // Lays the glow over the bound framebuffer, whose viewport covers the picture, within the rectangle
    // [x0, x1) x [y0, y1) of its pixels: outside it the glow is nothing (the blur's reach past every source),
    // and the rasterizer need not shade it there.
    void Composite(const Bloom::Settings& settings, GlState& state, int x0, int y0, int x1, int y1);

    int levels() const { return levelCount_; }
    // The blurred levels' texture and whether it has the size of the framebuffer offered to BeginSource.
    unsigned levelsTexture() const { return levels_.texture; }
    bool levelsShared() const { return shared_; }
    // Counts up each time the targets are made anew (a texture name may come back for a new texture).
    int generation() const { return generation_; }

private:
    struct Target {
        unsigned fbo = 0, texture = 0;
        int width = 0, height = 0;
    };
    bool EnsureTargets(int width, int height, int levels, int sharedSide, GlState& state);
    bool MakeTarget(Target& t, int width, int height, unsigned depth, GlState& state);
    void ReleaseTargets();
    // Level i's region of the blurred levels: left edge and size in texels.
    int LevelX(int level) const;
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;

    unsigned blurProgram_ = 0, compositeProgram_ = 0, emptyVao_ = 0;
    int blurTexel_ = -1, blurSpread_ = -1, blurLevelX_ = -1, blurLevelSize_ = -1, blurLevels_ = -1;
    int compositeIntensity_ = -1, compositeRegions_ = -1, compositeTops_ = -1, compositeSteps_ = -1,
        compositeLevels_ = -1;
    // The bright pass (with its depth buffer) and the blurred levels side by side.
    Target source_, levels_;
    unsigned sourceDepth_ = 0;
    int levelCount_ = 0, width_ = 0, height_ = 0, sharedSide_ = 0, generation_ = 0;
    bool shared_ = false;
    bool failed_ = false;
};
