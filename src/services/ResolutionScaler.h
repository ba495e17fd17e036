#pragma once

#include <functional>
#include <vector>

#include "platform/render/RenderQuality.h"
#include "services/ResolutionSettings.h"

namespace Oxnar::HyperCasual {

// Adapts the rendering cost to the device. A quality is a rendering density in dots per inch and a
// multisample count. Applying one sets the rendering resolution (below the physical one when the density is
// below the screen's, but never with a shorter side under minVmin), picks the render-quality asset whose
// shadow-map resolution first exceeds the longer rendering side, and sets its multisampling. After each level
// the average frame time moves the pair one step: density up, then multisampling up when fast; multisampling
// down, then density down when slow.
class ResolutionScaler {
public:
    static constexpr double kFastFps = 55.0;
    static constexpr double kSlowFps = 24.0;

    // Where an applied quality goes: the renderer's current quality unless a test listens instead.
    using ApplyQuality = std::function<void(const RenderQuality&)>;

    explicit ResolutionScaler(ResolutionSettings& settings, ApplyQuality apply = RenderQuality::SetCurrent)
        : settings_(settings), apply_(std::move(apply)) {}

    // The physical screen, read once at start-up.
    void SetPhysicalScreen(int width, int height, float dpi);

    // Applies the pair; returns the density actually in effect.
    float UpdateResolution(float dpi, int msaa);
    // Moves the stored pair one step for a level's average frame time (milliseconds) and applies a change at
    // once. True when the pair changed, so the caller saves it.
    bool TryChangeResolution(double avgFrameTime, float& urpDpi, int& msaa);
    // The same step for a frame rate.
    bool TryChangeResolutionAtFps(double fps, float& urpDpi, int& msaa);

    // The scale from physical to rendering pixels, at most 1; the renderer draws at this fraction.
    float renderScale() const { return renderScale_; }
    int ScreenWidth() const;
    int ScreenHeight() const;
    float ScreenDpi() const { return physicalDpi_ * renderScale_; }
    // The position in urpAssets of the asset last applied, or -1.
    int ActiveAssetIndex() const { return activeAsset_; }
    int physicalWidth() const { return physicalWidth_; }
    int physicalHeight() const { return physicalHeight_; }
    float physicalDpi() const { return physicalDpi_; }

    // The asset for the longer rendering side: the smallest shadow-map resolution above it (the first of
    // equals), or -1 when none is above it.
    static int ChooseAsset(const std::vector<RenderQualityAsset>& assets, float longSide);
    // Without a candidate above longSide: the largest (the first of equals); -1 when there are no assets.
    static int LargestAsset(const std::vector<RenderQualityAsset>& assets);

private:
    ResolutionSettings& settings_;
    ApplyQuality apply_;
    int physicalWidth_ = 0;
    int physicalHeight_ = 0;
    float physicalDpi_ = 0.0f;
    float renderScale_ = 1.0f;
    int activeAsset_ = -1;
};

}  // namespace Oxnar::HyperCasual
