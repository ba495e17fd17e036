#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"

class Button;
class Image;
class Text;

namespace Oxnar::HyperCasual {

// The consent dialog: a message with the product's name, an accept button and a privacy-policy button over a
// black screen. While it is up with stopTime, game time stands still. The system service creates it from its
// template, runs CoShow until the player accepts and destroys it.
class GdprDialog : public Component {
public:
    static constexpr const char* kAppNamePlaceholder = "${APP_NAME}";

    void Configure(FieldReader& fields) override;
    // Hides the black screen and connects the buttons.
    void OnCreated() override;

    void ShowBlackScreen();
    // Waits one frame at a time until the player accepts.
    Routine CoShow();

    // Button handlers.
    void OnClickGdprAccept();
    void OnClickGdprPrivacyPolicy();

    // Every placeholder in text replaced by the product's name.
    static std::string WithAppName(std::string text, const std::string& appName);

    // Template values.
    bool stopTime = true;
    std::string messageText;  // the message; taken from messageLabel when that is set
    std::string privacyPolicyUrl;
    Text* messageLabel = nullptr;
    Image* blackScreen = nullptr;
    Button* acceptButton = nullptr;
    Button* privacyPolicyButton = nullptr;

    bool blackScreenVisible = false;
    bool accepted = false;
};

}  // namespace Oxnar::HyperCasual
