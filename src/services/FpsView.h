#pragma once

#include <string>

namespace Oxnar::HyperCasual {
class SystemService;
}

namespace Oxnar {

// The frame-rate overlay: a smoothed frame rate (AVG) and one that long frames pull down strongly (SPK, the
// power mean of the frame times with exponent spikePower), then the rendering size and density. It keeps
// smoothing while hidden; the text is made only while shown.
class FpsView {
public:
    void Show(HyperCasual::SystemService* systemService);
    void Hide() { textEnabled_ = false; }
    // Each rendered frame, with the unscaled frame time.
    void ManualUpdate(float unscaledDeltaTime);

    float AverageFps() const;
    float SpikeFps() const;
    bool Visible() const { return textEnabled_; }
    const std::string& Text() const { return text_; }

    float spikePower = 8.0f;
    float interpolation = 0.05f;
    float frameTime = 0.0f;
    float frameTimePowered = 0.0f;

private:
    HyperCasual::SystemService* systemService_ = nullptr;
    bool textEnabled_ = false;
    std::string text_;
};

}  // namespace Oxnar
