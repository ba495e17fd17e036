#include "services/DebugMenuBase.h"

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "services/SystemService.h"

namespace Oxnar {

void DebugMenuBase::ManualStart(HyperCasual::SystemService* systemService) {
    systemService_ = systemService;
    fpsToggle_ = false;
    testGroupText_.clear();
    for (int i = 0; i < kTestGroupLines; ++i)
        testGroupText_ +=
            fmt::format("{0}: {1}\n", i, systemService_->GetTestGroupRawValue(i).value_or(std::string()));
    Hide();
}

void DebugMenuBase::Show() {
    visible_ = true;
    const std::string build = Resources::TryLoadText(kBuildVersionResource).value_or(std::string());
    versionsText_ = "app: " + Application::version() + "\n" + "build: " + build + "\n" + kEngineName + ": " +
                    Application::version() + "\n";
    UpdateResolutionText();
}

void DebugMenuBase::UpdateResolutionText() {
    if (!systemService_)
        return;
    resolutionText_ =
        fmt::format("{0:.0f} x {1:.0f} dpi={2}", static_cast<float>(systemService_->ScreenWidth()),
                    static_cast<float>(systemService_->ScreenHeight()), systemService_->ScreenDpi());
}

void DebugMenuBase::ManualUpdate(int frameCount) {
    if (frameCount % 64 == 0)
        UpdateResolutionText();
}

void DebugMenuBase::OnClickMediationDebugger() {
    if (systemService_)
        systemService_->ShowMediationDebugger();
    Log::Info("Show MediationDebugger");
}

void DebugMenuBase::OnToggleFpsView(bool on) {
    fpsToggle_ = on;
    if (systemService_)
        systemService_->SetEnableFpsView(on);
}

}  // namespace Oxnar
