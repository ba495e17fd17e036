#pragma once

#include <string>

#include "platform/Component.h"

class Button;
class GameObject;
class Text;
class Toggle;

namespace Oxnar::HyperCasual {
class SystemService;
}

namespace Oxnar {

// The debug menu behind the hidden tap code: versions, the rendering size, the drawn test groups, a
// frame-rate toggle, the mediation SDK's diagnostics and a close button. The system service creates it from
// its template under the canvas; the template names the objects below. The texts are also kept here, so the
// menu works (and can be inspected) on an object without them.
class DebugMenuBase : public Component {
public:
    static constexpr int kTestGroupLines = 6;
    static constexpr int kResolutionRefreshFrames = 64;
    static constexpr const char* kBuildVersionResource = "Oxnar/buildVersion";
    // The engine is this project's own platform layer; its version line names the libraries it runs on.
    static constexpr const char* kEngineName = "StrokebladePlatform";

    // Fields: visibleRoot (object path), versionsText, resolutionText, testGroupText (paths with a Text),
    // fpsToggle (a Toggle), mediationDebuggerButton, closeButton (Buttons).
    void Configure(FieldReader& fields) override;

    // Sets the frame-rate toggle off without telling anyone, connects the toggle and the buttons, fills the
    // test groups and hides the menu.
    void ManualStart(HyperCasual::SystemService* systemService);
    void Show();
    void Hide();
    void UpdateResolutionText();
    // Each rendered frame: the resolution text every 64 frames.
    void ManualUpdate(int frameCount);

    // Button and toggle handlers.
    void OnClickMediationDebugger();
    void OnClickClose() { Hide(); }
    void OnToggleFpsView(bool on);

    bool Visible() const { return visible_; }
    bool FpsToggleOn() const { return fpsToggleOn_; }
    const std::string& VersionsText() const { return versionsText_; }
    const std::string& ResolutionText() const { return resolutionText_; }
    const std::string& TestGroupText() const { return testGroupText_; }

    // Scene objects of the template (none: the menu keeps its texts and state to itself).
    GameObject* visibleRoot = nullptr;
    Text* versionsText = nullptr;
    Text* resolutionText = nullptr;
    Text* testGroupText = nullptr;
    Toggle* fpsToggle = nullptr;
    Button* mediationDebuggerButton = nullptr;
    Button* closeButton = nullptr;

private:
    void ConnectControls();
    void SetVisible(bool visible);

    HyperCasual::SystemService* systemService_ = nullptr;
    bool connected_ = false;
    bool visible_ = false;
    bool fpsToggleOn_ = false;
    std::string versionsText_;
    std::string resolutionText_;
    std::string testGroupText_;
};

}  // namespace Oxnar
