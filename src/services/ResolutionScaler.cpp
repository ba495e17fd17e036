/*
 * Turns a wanted rendering density and multisample count into a render scale and a render-quality
 * asset, and hands the result to apply_. SetPhysicalScreen has to run first, because
 * UpdateResolution divides by the physical density and sides. TryChangeResolution converts a frame
 * time into a frame rate, TryChangeResolutionAtFps picks one step from it, and UpdateResolution
 * puts that step into effect. The density it returns is the one to store, since limits can make it
 * differ from the one requested.
 */
#include "services/ResolutionScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace Oxnar::HyperCasual {

namespace {

bool IsValidMsaa(int msaa) {
    return msaa == 1 || msaa == 2 || msaa == 4;
}

}  // namespace

void ResolutionScaler::SetPhysicalScreen(int width, int height, float dpi) {
    physicalWidth_ = width;
    physicalHeight_ = height;
    physicalDpi_ = dpi;
}

int ResolutionScaler::ScreenWidth() const {
    // A partial pixel counts as a whole one: 0.5 of 1081 gives 541.
    return static_cast<int>(std::ceil(renderScale_ * static_cast<float>(physicalWidth_)));
}

int ResolutionScaler::ScreenHeight() const {
    return static_cast<int>(std::ceil(renderScale_ * static_cast<float>(physicalHeight_)));
}

int ResolutionScaler::ChooseAsset(const std::vector<RenderQualityAsset>& assets, float longSide) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(assets.size()); ++i) {
        const int res = assets[i].mainLightShadowmapResolution;
        // A map exactly as long as the side does not qualify: for 2048, the sizes 1024, 2048 and
        // 4096 yield 4096.
        if (static_cast<float>(res) > longSide &&
            (best < 0 || res < assets[static_cast<std::size_t>(best)].mainLightShadowmapResolution))
            best = i;
    }
    return best;
}

int ResolutionScaler::LargestAsset(const std::vector<RenderQualityAsset>& assets) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(assets.size()); ++i) {
        if (best < 0 || assets[static_cast<std::size_t>(i)].mainLightShadowmapResolution >
                            assets[static_cast<std::size_t>(best)].mainLightShadowmapResolution)
            best = i;
    }
    return best;
}

float ResolutionScaler::UpdateResolution(float dpi, int msaa) {
    const float w = static_cast<float>(physicalWidth_);
    const float h = static_cast<float>(physicalHeight_);
    const float minVmin = static_cast<float>(settings_.minVmin);
    const float diagonal = std::sqrt(w * w + h * h);
    // The diagonal cancels out, leaving dpi / physicalDpi_: 250 on a 400 dpi screen gives 0.625.
    float scale = (diagonal / physicalDpi_ * dpi) / diagonal;
    float sw = scale * w;
    float sh = scale * h;
    // Portrait: 1080x1920 at 0.4 would be 432 wide, so with a minimum of 480 the scale rises to
    // 0.444 and the height follows to about 853.
    if (sw < sh && sw < minVmin) {
        scale = minVmin / w;
        sw = minVmin;
        sh = scale * h;
    }
    // Landscape and square screens. After the portrait correction the height exceeds minVmin, so
    // the two corrections do not both apply.
    if (sh <= sw && sh < minVmin) {
        scale = minVmin / h;
        sh = minVmin;
        sw = scale * w;
    }
    renderScale_ = std::min(scale, 1.0f);
    const float longSide = std::max(sw, sh);

    const int chosen = ChooseAsset(settings_.urpAssets, longSide);
    const int assetIndex = chosen >= 0 ? chosen : LargestAsset(settings_.urpAssets);
    RenderQualityAsset* asset =
        assetIndex >= 0 ? &settings_.urpAssets[static_cast<std::size_t>(assetIndex)] : nullptr;
    Log::Infof("SetReso: physicalDpi={} settingDpi={} {}x{} scale={} shadow={} msaa={} index={}",
               physicalDpi_, dpi, w, h, renderScale_, asset ? asset->mainLightShadowmapResolution : 0, msaa,
               chosen);

    // Counts other than 1, 2 and 4 are applied as 1.
    const int appliedMsaa = IsValidMsaa(msaa) ? msaa : 1;
    // The rendering resolution is the physical one times renderScale; the renderer draws that fraction of the
    // window with the chosen asset's shadows and multisampling.
    RenderQuality quality;
    quality.renderScale = renderScale_;
    quality.msaaSampleCount = appliedMsaa;
    if (asset) {
        // This writes into the shared settings' own list. The asset's scale is set to 1 because
        // the reduction travels in quality.renderScale.
        asset->msaaSampleCount = appliedMsaa;
        asset->renderScale = 1.0f;
        quality.mainLightShadowmapResolution = asset->mainLightShadowmapResolution;
    } else {
        Log::Warning("SetReso: no render-quality asset to apply; the rendering resolution alone was set");
    }
    activeAsset_ = assetIndex;
    if (apply_)
        apply_(quality);
    return physicalDpi_ * renderScale_;
}

bool ResolutionScaler::TryChangeResolution(double avgFrameTime, float& urpDpi, int& msaa) {
    // Also keeps the division below away from zero.
    if (!std::isfinite(avgFrameTime) || avgFrameTime <= 0.0) {
        Log::Warningf("TryChangeReso: no frame time to judge ({}); quality unchanged", avgFrameTime);
        return false;
    }
    return TryChangeResolutionAtFps(1000.0 / avgFrameTime, urpDpi, msaa);
}

bool ResolutionScaler::TryChangeResolutionAtFps(double fps, float& urpDpi, int& msaa) {
    float newDpi = urpDpi;
    int newMsaa = msaa;
    // Above 55 fps density rises until it reaches the screen's, then multisampling doubles up to
    // 4. Otherwise multisampling halves first, and density drops only below 24 fps: at 40 fps a
    // count of 4 goes to 2, then 1, and then stays.
    if (fps > kFastFps) {
        if (physicalDpi_ > urpDpi)
            newDpi = urpDpi * 1.1f;
        else if (msaa == 1 || msaa == 2)
            newMsaa = msaa * 2;
    } else {
        if (msaa == 4 || msaa == 2)
            newMsaa = msaa / 2;
        else if (fps < kSlowFps)
            newDpi = urpDpi * 0.9f;
    }
    Log::Infof("TryChangeReso: {:.2f} dpi: {} -> {} msaa: {} -> {}", fps, urpDpi, newDpi, msaa, newMsaa);
    if (newDpi == urpDpi && newMsaa == msaa)
        return false;
    // On a 400 dpi screen 380 steps to 418, but 400 comes back because the scale is capped at 1;
    // the next fast level then raises multisampling.
    urpDpi = UpdateResolution(newDpi, newMsaa);
    msaa = newMsaa;
    return true;
}

}  // namespace Oxnar::HyperCasual
