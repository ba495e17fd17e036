#pragma once

#include <vector>

#include "platform/Json.h"
#include "platform/sdk/RenderQualityAsset.h"

namespace Oxnar::HyperCasual {

// The render-quality candidates and the resolution limits, set on the scene.
struct ResolutionSettings {
    std::vector<RenderQualityAsset> urpAssets;
    float defaultUrpDpi = 250.0f;  // density of a new service record
    int minVmin = 480;             // pixels; the shorter rendering side is not made smaller

    JSON_FIELDS(ResolutionSettings, urpAssets, defaultUrpDpi, minVmin)
};

}  // namespace Oxnar::HyperCasual
