#pragma once

#include <string>

#include "platform/Json.h"

// One render-quality asset: what the renderer is told about shadows, multisampling and internal scale.
struct RenderQualityAsset {
    std::string name;
    int mainLightShadowmapResolution = 2048;  // pixels
    int msaaSampleCount = 1;                  // 1, 2 or 4
    float renderScale = 1.0f;

    JSON_FIELDS(RenderQualityAsset, name, mainLightShadowmapResolution, msaaSampleCount, renderScale)
};

// The rendering resolution and the active render-quality asset, as the game last set them. The renderer reads
// them; the game writes them only through the resolution controller.
class RenderQuality {
public:
    static RenderQuality& Current();

    void SetResolution(int width, int height, bool fullScreen);
    // A copy of the asset becomes the active one.
    void SetActiveAsset(const RenderQualityAsset& asset);

    int width() const { return width_; }
    int height() const { return height_; }
    bool fullScreen() const { return fullScreen_; }
    // None until an asset was made active.
    const RenderQualityAsset* activeAsset() const { return hasAsset_ ? &asset_ : nullptr; }
    // Counts the changes, so the renderer can tell when to rebuild its targets.
    int revision() const { return revision_; }

private:
    int width_ = 0;
    int height_ = 0;
    bool fullScreen_ = true;
    RenderQualityAsset asset_;
    bool hasAsset_ = false;
    int revision_ = 0;
};
