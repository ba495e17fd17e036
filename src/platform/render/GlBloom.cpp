/*
 * Runs the glow's passes over two targets. BeginSource makes or reuses them and clears the bright
 * pass, the caller draws the glowing surfaces, Blur fills the level regions and Composite blends
 * them over the picture. LevelX, LevelWidth and LevelHeight define the layout of the regions from
 * the source's size, and both shaders get it as uniforms, so the two passes have to agree on it.
 * Once targets cannot be made, failed_ keeps the glow off until Shutdown.
 */
#include "platform/render/GlBloom.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlState.h"

bool GlBloom::Init() {
    // A failed Init ends in Shutdown, which zeroes both programs, so a set blurProgram_ means that
    // the whole setup succeeded.
    if (blurProgram_)
        return true;
    blurProgram_ = GlProgram::Link(GlShaders::kFullScreenVertex, GlShaders::kBlurFragment, "blur");
    compositeProgram_ =
        GlProgram::Link(GlShaders::kFullScreenVertex, GlShaders::kCompositeFragment, "composite");
    if (!blurProgram_ || !compositeProgram_) {
        Shutdown();
        return false;
    }
    blurTexel_ = glGetUniformLocation(blurProgram_, "uTexel");
    blurSpread_ = glGetUniformLocation(blurProgram_, "uSpread");
    blurLevelX_ = glGetUniformLocation(blurProgram_, "uLevelX");
    blurLevelSize_ = glGetUniformLocation(blurProgram_, "uLevelSize");
    blurLevels_ = glGetUniformLocation(blurProgram_, "uLevels");
    compositeIntensity_ = glGetUniformLocation(compositeProgram_, "uIntensity");
    compositeRegions_ = glGetUniformLocation(compositeProgram_, "uRegions");
    compositeSteps_ = glGetUniformLocation(compositeProgram_, "uSteps");
    compositeTops_ = glGetUniformLocation(compositeProgram_, "uTops");
    compositeLevels_ = glGetUniformLocation(compositeProgram_, "uLevels");
    glUseProgram(blurProgram_);
    // A sampler's unit is stored in its program, so setting it once here holds for every later
    // frame.
    glUniform1i(glGetUniformLocation(blurProgram_, "uSource"), kLevelsUnit);
    glUseProgram(compositeProgram_);
    glUniform1i(glGetUniformLocation(compositeProgram_, "uGlow"), kLevelsUnit);
    glUseProgram(0);
    // The core profile needs a vertex array bound to draw, even though these passes feed no
    // attributes.
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

// Each name is checked before it is deleted, so this also cleans up a half-finished Init. Clearing
// failed_ lets the targets be tried again after the next Init.
void GlBloom::Shutdown() {
    ReleaseTargets();
    for (unsigned* p : {&blurProgram_, &compositeProgram_}) {
        if (*p)
            glDeleteProgram(*p);
        *p = 0;
    }
    if (emptyVao_)
        glDeleteVertexArrays(1, &emptyVao_);
    emptyVao_ = 0;
    failed_ = false;
}

// Halves the source's width per level, never below 1: a source of 640 x 360 gives widths 640, 320
// and 160.
int GlBloom::LevelWidth(int level) const {
    return std::max(1, source_.width >> level);
}

int GlBloom::LevelHeight(int level) const {
    return std::max(1, source_.height >> level);
}

// The sum of the widths before this level. For widths 640, 320 and 160 the left edges are 0, 640
// and 960, and LevelX(3) = 1120 is the width of all the regions together.
int GlBloom::LevelX(int level) const {
    int x = 0;
    for (int i = 0; i < level; ++i)
        x += LevelWidth(i);
    return x;
}

// Leaves the new texture and framebuffer bound, which the clear in EnsureTargets relies on. On
// failure the names stay in t for ReleaseTargets to delete.
bool GlBloom::MakeTarget(Target& t, int width, int height, unsigned depth, GlState& state) {
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.texture);
    state.BindTexture(kLevelsUnit, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has no mipmaps, and GL's default minifying filter would need them for it to be
    // complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps blur taps past the border from bringing in glow from the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    state.BindFramebuffer(t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (depth)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Rebuilds everything when the picture's size, the level count or the offered side changes;
// intensity and radius are only uniforms and cost no rebuild.
bool GlBloom::EnsureTargets(int width, int height, int levels, int sharedSide, GlState& state) {
    if (source_.fbo && levelCount_ == levels && width_ == width && height_ == height &&
        sharedSide_ == sharedSide)
        return true;
    // Deleted names may be the bound ones and may come back for new objects: unbind them first.
    state.BindTexture(kLevelsUnit, 0);
    state.BindFramebuffer(0);
    ReleaseTargets();
    // Half size rounds down, so a width of 1279 gives 639, and a picture one pixel wide still gets
    // one texel.
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    glGenRenderbuffers(1, &sourceDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, sourceDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The source has to come first: LevelX below works from source_.width, which MakeTarget sets.
    bool ok = MakeTarget(source_, w, h, sourceDepth_, state);
    levelCount_ = levels;
    const int levelsWidth = LevelX(levels);
    // A 1280 x 720 picture with three levels needs 1120 x 360 texels, so a side of 2048 is shared
    // and one of 1024 is not. Side 0 never fits.
    shared_ = sharedSide >= levelsWidth && sharedSide >= h;
    ok = ok && (shared_ ? MakeTarget(levels_, sharedSide, sharedSide, 0, state)
                        : MakeTarget(levels_, levelsWidth, h, 0, state));
    // Nothing lies beside the levels in their texture: cleared once, the blur writes only the regions.
    state.ColorWrites(true);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    state.BindTexture(kLevelsUnit, 0);
    state.BindFramebuffer(0);
    width_ = width;
    height_ = height;
    sharedSide_ = sharedSide;
    // Counted even when the targets failed, since the old texture is gone either way and whoever
    // attached it has to notice.
    ++generation_;
    if (!ok) {
        Log::Errorf("GlRenderer: no {}x{} glow targets; drawing without glow", w, h);
        ReleaseTargets();
        // Later BeginSource calls stop at this flag, so the failure is neither retried nor logged
        // each frame.
        failed_ = true;
    }
    return ok;
}

void GlBloom::ReleaseTargets() {
    for (Target* t : {&source_, &levels_}) {
        if (t->fbo)
            glDeleteFramebuffers(1, &t->fbo);
        if (t->texture)
            glDeleteTextures(1, &t->texture);
        *t = Target{};
    }
    if (sourceDepth_)
        glDeleteRenderbuffers(1, &sourceDepth_);
    sourceDepth_ = 0;
    // Zero sizes make the next EnsureTargets build anew, and a zero level count turns ReachPixels
    // and Composite into no-ops.
    levelCount_ = width_ = height_ = sharedSide_ = 0;
    shared_ = false;
}

bool GlBloom::BeginSource(int width, int height, const Bloom::Settings& settings, int sharedSide,
                          GlState& state) {
    // A negative side counts as no offer.
    if (!blurProgram_ || failed_ ||
        !EnsureTargets(width, height, settings.EffectiveLevels(), std::max(sharedSide, 0), state))
        return false;
    state.BindFramebuffer(source_.fbo);
    state.Viewport(0, 0, source_.width, source_.height);
    state.Depth(true, true);
    state.ColorWrites(true);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // glClear obeys the depth and colour masks, so both kinds of writes are switched on before it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// Needs a BeginSource that returned true, since the layout and both textures come from it. It
// overwrites the depth, cull, blend, program and framebuffer state, which the caller has to set
// again for its own drawing.
void GlBloom::Blur(const Bloom::Settings& settings, GlState& state, unsigned sharedFbo) {
    state.Depth(false, false);
    state.Cull(false);
    state.SetBlend(GlState::Blend::Off);
    state.ColorWrites(true);
    state.BindVertexArray(emptyVao_);
    state.UseProgram(blurProgram_);
    // Even when the levels are shared, their own framebuffer still works, as it holds the same
    // texture.
    state.BindFramebuffer(shared_ && sharedFbo ? sharedFbo : levels_.fbo);
    state.BindTexture(kLevelsUnit, source_.texture);
    glUniform2f(blurTexel_, 1.0f / static_cast<float>(source_.width),
                1.0f / static_cast<float>(source_.height));
    glUniform1f(blurSpread_, std::max(settings.radius, 0.0f));
    // One draw over the regions of every level, each reading the bright pass at its own scale.
    float levelX[Bloom::kMaxLevels + 1] = {}, levelSize[Bloom::kMaxLevels * 2] = {};
    // One entry more than there are levels, so that entry i + 1 is where region i ends. Three
    // levels from a 640 texel source give 0, 640, 960, 1120; entries past that stay zero.
    for (int i = 0; i <= levelCount_; ++i)
        levelX[i] = static_cast<float>(LevelX(i));
    for (int i = 0; i < levelCount_; ++i) {
        levelSize[i * 2] = static_cast<float>(LevelWidth(i));
        levelSize[i * 2 + 1] = static_cast<float>(LevelHeight(i));
    }
    glUniform1fv(blurLevelX_, Bloom::kMaxLevels + 1, levelX);
    glUniform2fv(blurLevelSize_, Bloom::kMaxLevels, levelSize);
    glUniform1i(blurLevels_, levelCount_);
    // Covers the regions alone, so a larger shared texture is not shaded beyond them.
    state.Viewport(0, 0, LevelX(levelCount_), LevelHeight(0));
    state.DrawTriangles(0, 3);
    // The levels are read as the picture is drawn: the bright pass goes off their unit.
    state.BindTexture(kLevelsUnit, 0);
}

void GlBloom::BindLevels(GlState& state) const {
    state.BindTexture(kLevelsUnit, levels_.texture);
}

// For 1280 x 720 with three levels and radius 1, s is 4 and the reach 4 * 5.23 + 2 = 22.9 texels;
// at two pixels per texel that is 45.8, rounded up to 46, plus 2 gives 48.
int GlBloom::ReachPixels(const Bloom::Settings& settings) const {
    if (levelCount_ == 0 || source_.width == 0 || source_.height == 0)
        return 0;
    // In the bright pass's texels, along either axis, for the widest level (scale s): the span of its
    // texel and the bilinear read of it (1.5 s), the outer tap of its blur along that axis (3.23 s radius:
    // the horizontal taps step the source's texels times s, the vertical ones whole level texels), the box
    // that averages the source at the level's scale (s / 2) and the bilinear read of the source (1), with
    // one texel to spare.
    const float s = static_cast<float>(1 << (levelCount_ - 1));
    const float texels = s * (2.0f + 3.2307692f * std::max(settings.radius, 0.0f)) + 2.0f;
    // Rounding down at half size can push the ratio above 2 (1279 / 639), so it is computed, and
    // the larger axis is taken to keep the reach from falling short.
    const float pixelsPerTexel =
        std::max(static_cast<float>(width_) / static_cast<float>(source_.width),
                 static_cast<float>(height_) / static_cast<float>(source_.height));
    return static_cast<int>(std::ceil(texels * pixelsPerTexel)) + 2;
}

// Adds to whatever framebuffer and viewport are bound, changing neither. An empty rectangle draws
// nothing.
void GlBloom::Composite(const Bloom::Settings& settings, GlState& state, int x0, int y0, int x1, int y1) {
    if (levelCount_ == 0 || x1 <= x0 || y1 <= y0)
        return;
    state.Depth(false, false);
    state.Cull(false);
    state.SetBlend(GlState::Blend::Screen);
    state.BindVertexArray(emptyVao_);
    state.UseProgram(compositeProgram_);
    BindLevels(state);
    const float radius = std::max(settings.radius, 0.0f);
    const float atlasWidth = static_cast<float>(levels_.width),
                atlasHeight = static_cast<float>(levels_.height);
    // Per level: its region in texture coordinates (left, width, height) and its vertical tap step; every
    // level counts alike (the wider ones are fainter by their blur).
    float regions[Bloom::kMaxLevels * 3] = {}, tops[Bloom::kMaxLevels] = {}, steps[Bloom::kMaxLevels] = {};
    for (int i = 0; i < levelCount_; ++i) {
        // Divided by the texture's size, not by that of the regions: in a shared texture of 2048,
        // level 1 of a 640 texel source starts at 640 / 2048 = 0.3125.
        regions[i * 3 + 0] = static_cast<float>(LevelX(i)) / atlasWidth;
        regions[i * 3 + 1] = static_cast<float>(LevelWidth(i)) / atlasWidth;
        regions[i * 3 + 2] = static_cast<float>(LevelHeight(i)) / atlasHeight;
        // The centre of the region's top row of texels. The texture's clamping acts only at its
        // own border, and a lower level's region ends below that, with empty texels above it.
        tops[i] = (static_cast<float>(LevelHeight(i)) - 0.5f) / atlasHeight;
        // One texel of the level times the radius. The step is the same for every level, but a
        // texel of level 2 spans four source texels, so its blur reaches four times as far.
        steps[i] = radius / atlasHeight;
    }
    glUniform3fv(compositeRegions_, Bloom::kMaxLevels, regions);
    glUniform1fv(compositeTops_, Bloom::kMaxLevels, tops);
    glUniform1fv(compositeSteps_, Bloom::kMaxLevels, steps);
    glUniform1i(compositeLevels_, levelCount_);
    glUniform1f(compositeIntensity_, settings.intensity);
    // The scissor takes a corner and a size, hence the differences. It is lifted after the draw so
    // that it does not cut off later ones.
    state.Scissor(x0, y0, x1 - x0, y1 - y0);
    state.DrawTriangles(0, 3);
    state.NoScissor();
}
