#pragma once

#include <string>

namespace Oxnar::HyperCasual {
class SystemService;
}

namespace Oxnar {

// The debug menu behind the hidden tap code: versions, the rendering size, the drawn test groups, a
// frame-rate toggle, the mediation SDK's diagnostics and a close button. Its texts are held here; a canvas
// draws them.
class DebugMenuBase {
public:
    static constexpr int kTestGroupLines = 6;
    static constexpr const char* kBuildVersionResource = "Oxnar/buildVersion";
    // The engine is this project's own platform layer, versioned with the application.
    static constexpr const char* kEngineName = "StrokebladePlatform";

    void ManualStart(HyperCasual::SystemService* systemService);
    void Show();
    void Hide() { visible_ = false; }
    void UpdateResolutionText();
    // Each rendered frame: the resolution text every 64 frames.
    void ManualUpdate(int frameCount);

    // Button and toggle handlers.
    void OnClickMediationDebugger();
    void OnClickClose() { Hide(); }
    void OnToggleFpsView(bool on);

    bool Visible() const { return visible_; }
    bool FpsToggleOn() const { return fpsToggle_; }
    const std::string& VersionsText() const { return versionsText_; }
    const std::string& ResolutionText() const { return resolutionText_; }
    const std::string& TestGroupText() const { return testGroupText_; }

private:
    HyperCasual::SystemService* systemService_ = nullptr;
    bool visible_ = false;
    bool fpsToggle_ = false;
    std::string versionsText_;
    std::string resolutionText_;
    std::string testGroupText_;
};

}  // namespace Oxnar
