/*
 * Runs a consent dialog as a coroutine that ends once the user accepts. OnCreated connects the
 * buttons, CoShow fills in the app name and then waits frame by frame, and the accept handler only
 * sets accepted, which the waiting loop sees when it next resumes.
 */
#include "services/GdprDialog.h"

#include "platform/FieldReader.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/sdk/WebPage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Oxnar::HyperCasual {

void GdprDialog::Configure(FieldReader& f) {
    f.Read("stopTime", stopTime);
    f.Read("messageText", messageText);
    f.Read("privacyPolicyUrl", privacyPolicyUrl);
    f.ReadRef("messageLabel", messageLabel);
    f.ReadRef("blackScreen", blackScreen);
    f.ReadRef("acceptButton", acceptButton);
    f.ReadRef("privacyPolicyButton", privacyPolicyButton);
}

void GdprDialog::OnCreated() {
    blackScreenVisible = false;
    if (blackScreen)
        blackScreen->enabled = false;
    // Text already in messageText wins; the label's own text is used only when there is none.
    if (messageLabel && messageText.empty())
        messageText = messageLabel->text;
    if (acceptButton)
        acceptButton->AddListener([this] { OnClickGdprAccept(); });
    if (privacyPolicyButton)
        privacyPolicyButton->AddListener([this] { OnClickGdprPrivacyPolicy(); });
}

void GdprDialog::ShowBlackScreen() {
    blackScreenVisible = true;
    if (blackScreen)
        blackScreen->enabled = true;
}

std::string GdprDialog::WithAppName(std::string text, const std::string& appName) {
    const std::string placeholder = kAppNamePlaceholder;
    // The search goes on behind the inserted name, so a name that itself contains the placeholder
    // is not expanded again without end.
    for (std::size_t pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + appName.size()))
        text.replace(pos, placeholder.size(), appName);
    return text;
}

Routine GdprDialog::CoShow() {
    messageText = WithAppName(messageText, Application::productName());
    if (messageLabel)
        messageLabel->text = messageText;
    // Saved before the pause, so that the former scale comes back after accepting, whatever it
    // was, and not simply 1.
    const float timeScale = Time::timeScale();
    if (stopTime)
        Time::SetTimeScale(0.0f);
    while (!accepted)
        co_await Routine::NextFrame();
    if (stopTime)
        Time::SetTimeScale(timeScale);
}

void GdprDialog::OnClickGdprAccept() {
    Log::Info("OnClickGdprAccept");
    accepted = true;
}

void GdprDialog::OnClickGdprPrivacyPolicy() {
    Log::Info("OnClickGdprPrivacyPolicy");
    WebPage::Open(privacyPolicyUrl);
}

}  // namespace Oxnar::HyperCasual
