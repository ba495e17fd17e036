/*
 * Fills and runs a debug panel with version, resolution and test group texts, a switch for the
 * frame rate view and buttons for the mediation debugger and for closing. ManualStart comes first:
 * it stores the system service, connects the controls, writes the test group lines once and hides
 * the panel. Show reads the versions and the resolution anew, and ManualUpdate repeats the
 * resolution at intervals. Labels, controls and the service may each be null, and the step that
 * needs them is then skipped.
 */
#include "services/DebugMenuBase.h"

#include <iterator>

#include <fmt/format.h>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/SystemService.h"

namespace Oxnar {

namespace {

// Writes a text into its label when there is one and it changed (a label lays its text out again on change).
void Put(Text* label, const std::string& text) {
    if (label && label->text != text)
        label->text = text;
}

}  // namespace

void DebugMenuBase::Configure(FieldReader& f) {
    f.ReadObject("visibleRoot", visibleRoot);
    f.ReadRef("versionsText", versionsText);
    f.ReadRef("resolutionText", resolutionText);
    f.ReadRef("testGroupText", testGroupText);
    f.ReadRef("fpsToggle", fpsToggle);
    f.ReadRef("mediationDebuggerButton", mediationDebuggerButton);
    f.ReadRef("closeButton", closeButton);
}

void DebugMenuBase::ManualStart(HyperCasual::SystemService* systemService) {
    systemService_ = systemService;
    fpsToggleOn_ = false;
    // Set without notifying, so resetting the switch does not call the system service through
    // OnToggleFpsView.
    if (fpsToggle)
        fpsToggle->SetIsOnWithoutNotify(false);
    ConnectControls();
    testGroupText_.clear();
    for (int i = 0; i < kTestGroupLines; ++i) {
        // A group without a value still gets its line, with nothing after the colon, so line
        // numbers keep matching the indices.
        const std::string value =
            systemService_ ? systemService_->GetTestGroupRawValue(i).value_or(std::string()) : std::string();
        fmt::format_to(std::back_inserter(testGroupText_), "{0}: {1}\n", i, value);
    }
    Put(testGroupText, testGroupText_);
    Hide();
}

void DebugMenuBase::ConnectControls() {
    // Listeners are added once per menu; a second ManualStart would otherwise make each click run
    // its handler twice.
    if (connected_)
        return;
    connected_ = true;
    if (fpsToggle)
        fpsToggle->AddListener([this](bool on) { OnToggleFpsView(on); });
    if (mediationDebuggerButton)
        mediationDebuggerButton->AddListener([this] { OnClickMediationDebugger(); });
    if (closeButton)
        closeButton->AddListener([this] { OnClickClose(); });
}

void DebugMenuBase::SetVisible(bool visible) {
    visible_ = visible;
    if (visibleRoot)
        visibleRoot->SetActive(visible);
}

void DebugMenuBase::Show() {
    SetVisible(true);
    // A missing build resource leaves the text after "build: " empty.
    const std::string build = Resources::TryLoadText(kBuildVersionResource).value_or(std::string());
    versionsText_ = "app: " + Application::version() + "\n" + "build: " + build + "\n" + kEngineName + ": " +
                    Application::engineVersion() + "\n";
    Put(versionsText, versionsText_);
    UpdateResolutionText();
}

void DebugMenuBase::Hide() {
    SetVisible(false);
}

void DebugMenuBase::UpdateResolutionText() {
    if (!systemService_)
        return;
    // Formatted into the kept string, so the refresh while the menu is open allocates nothing.
    resolutionText_.clear();
    // The sizes go through float and print without decimals, as in "1080 x 1920 dpi=".
    fmt::format_to(std::back_inserter(resolutionText_), "{0:.0f} x {1:.0f} dpi={2}",
                   static_cast<float>(systemService_->ScreenWidth()),
                   static_cast<float>(systemService_->ScreenHeight()), systemService_->ScreenDpi());
    Put(resolutionText, resolutionText_);
}

void DebugMenuBase::ManualUpdate(int frameCount) {
    // Frame 0 counts as a multiple, so it refreshes too.
    if (frameCount % kResolutionRefreshFrames == 0)
        UpdateResolutionText();
}

void DebugMenuBase::OnClickMediationDebugger() {
    if (systemService_)
        systemService_->ShowMediationDebugger();
    Log::Info("Show MediationDebugger");
}

void DebugMenuBase::OnToggleFpsView(bool on) {
    fpsToggleOn_ = on;
    // After a click the switch already agrees and is left alone. The call without notification
    // keeps this handler from being entered again.
    if (fpsToggle && fpsToggle->isOn() != on)
        fpsToggle->SetIsOnWithoutNotify(on);  // called from code: the switch shows the same
    if (systemService_)
        systemService_->SetEnableFpsView(on);
}

}  // namespace Oxnar
