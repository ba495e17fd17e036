#pragma once

// The active render-quality settings: the main light's shadow-map resolution, the multisample count and the
// render scale (the fraction of the window's pixels drawn before scaling up). The renderer applies the
// current values at the start of every frame; the quality controller switches them.
struct RenderQuality {
    int mainLightShadowmapResolution = 2048;  // pixels; 0 draws no shadows
    int msaaSampleCount = 1;                  // 1, 2 or 4; anything else counts as 1
    float renderScale = 1.0f;                 // 0.1 .. 1

    static const RenderQuality& Current();
    static void SetCurrent(const RenderQuality& quality);
    // The multisample count as applied: 1, 2 or 4.
    int EffectiveMsaa() const { return msaaSampleCount == 2 || msaaSampleCount == 4 ? msaaSampleCount : 1; }
    // The render scale as applied: within 0.1 .. 1 (1 when not a number).
    float EffectiveRenderScale() const;
};
