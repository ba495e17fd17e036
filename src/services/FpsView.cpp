/*
 * Keeps two running averages, of the frame time and of its power, and turns them into frame rates
 * only when asked; while hidden it updates both but skips the text.
 */
#include "services/FpsView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "services/SystemService.h"

namespace Oxnar {

void FpsView::Show(HyperCasual::SystemService* systemService) {
    systemService_ = systemService;
    textEnabled_ = true;
}

float FpsView::AverageFps() const {
    return 1.0f / frameTime;
}

float FpsView::SpikeFps() const {
    return 1.0f / std::pow(frameTimePowered, 1.0f / spikePower);
}

void FpsView::ManualUpdate(float dt) {
    const float c = std::clamp(interpolation, 0.0f, 1.0f);
    // Each frame moves the average by the fraction c of the difference: 0.020 s with a 0.040 s
    // frame and c 0.05 becomes 0.021 s.
    frameTime += (dt - frameTime) * c;
    frameTimePowered += (std::pow(dt, spikePower) - frameTimePowered) * c;
    if (!textEnabled_ || !systemService_)
        return;
    text_ = fmt::format("AVG: {:.1f}\nSPK: {:.1f}\n{:.0f}x{:.0f} dpi={}", AverageFps(), SpikeFps(),
                        static_cast<float>(systemService_->ScreenWidth()),
                        static_cast<float>(systemService_->ScreenHeight()), systemService_->ScreenDpi());
}

}  // namespace Oxnar
