#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace Oxnar::HyperCasual {

// The consent dialog: a message with the product's name, an accept button and a privacy-policy button over a
// black screen. While it is up with stopTime, game time stands still. The system service creates it from its
// template, runs CoShow until the player accepts and destroys it.
class GdprDialog : public Component {
public:
    static constexpr const char* kAppNamePlaceholder = "${APP_NAME}";

    void Configure(FieldReader& fields) override;
    void OnCreated() override { blackScreenVisible = false; }

    void ShowBlackScreen() { blackScreenVisible = true; }
    // Waits one frame at a time until the player accepts.
    Routine CoShow();

    // Button handlers.
    void OnClickGdprAccept();
    void OnClickGdprPrivacyPolicy();

    // Every placeholder in text replaced by the product's name.
    static std::string WithAppName(std::string text, const std::string& appName);

    // Template values.
    bool stopTime = true;
    std::string messageText;
    std::string privacyPolicyUrl;

    bool blackScreenVisible = false;
    bool accepted = false;
};

}  // namespace Oxnar::HyperCasual
