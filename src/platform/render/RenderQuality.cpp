/*
 * Keeps one process-wide settings value, created on first use; SetCurrent overwrites it in place,
 * so references from Current see the change.
 */
#include "platform/render/RenderQuality.h"

#include <cmath>

namespace {
RenderQuality& Active() {
    static RenderQuality quality;
    return quality;
}
}  // namespace

const RenderQuality& RenderQuality::Current() {
    return Active();
}

void RenderQuality::SetCurrent(const RenderQuality& quality) {
    Active() = quality;
}

float RenderQuality::EffectiveRenderScale() const {
    // NaN fails both comparisons below and would pass through unclamped.
    if (!std::isfinite(renderScale))
        return 1.0f;
    return renderScale < 0.1f ? 0.1f : (renderScale > 1.0f ? 1.0f : renderScale);
}
