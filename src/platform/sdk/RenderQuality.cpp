/*
 * Keeps the process's one set of render settings; both setters raise revision_ even when the new
 * values equal the old ones.
 */
#include "platform/sdk/RenderQuality.h"

RenderQuality& RenderQuality::Current() {
    static RenderQuality quality;
    return quality;
}

void RenderQuality::SetResolution(int width, int height, bool fullScreen) {
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
    ++revision_;
}

void RenderQuality::SetActiveAsset(const RenderQualityAsset& asset) {
    asset_ = asset;
    hasAsset_ = true;
    ++revision_;
}
