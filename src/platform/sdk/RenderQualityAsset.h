#pragma once

#include <string>

#include "platform/Json.h"

// One render-quality asset of the scene: the main light's shadow-map resolution, a multisample count and an
// internal render scale. The resolution controller picks one and hands its values to the renderer through
// RenderQuality (platform/render).
struct RenderQualityAsset {
    std::string name;
    int mainLightShadowmapResolution = 2048;  // pixels
    int msaaSampleCount = 1;                  // 1, 2 or 4
    float renderScale = 1.0f;

    JSON_FIELDS(RenderQualityAsset, name, mainLightShadowmapResolution, msaaSampleCount, renderScale)
};
