#pragma once

#include <functional>
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/input/PointerEventData.h"

class Image;
class Text;

namespace Oxnar {
class SoundManager;
}

namespace Oxnar::HyperCasual {

// The accept button of an offer paid for by watching a rewarded advertisement. While the advertisement is
// not ready it shows a spinner and refuses presses; an accepted press marks it pressed (inactive) until
// Reset, so a second tap cannot start a second advertisement.
class RewardButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::string soundName;
    Color inactiveColorTint{0.5f, 0.5f, 0.5f, 1.0f};
    Image* baseImage = nullptr;
    Image* movieIcon = nullptr;
    Image* loadingIcon = nullptr;
    Text* text = nullptr;

    bool Pressed() const { return pressed_; }
    bool Loading() const { return loading_; }

    void ManualStart(std::function<void()> onDown, bool free, const std::string& textOverride,
                     Oxnar::SoundManager* soundManager);
    void ManualUpdate(bool rewardedReady, float deltaTime);
    void Reset() { pressed_ = false; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override { (void)e; }

    // Fields: soundName, inactiveColorTint, baseImage, movieIcon, loadingIcon (object paths with an Image),
    // text (object path with a Text).
    void Configure(FieldReader& fields) override;

private:
    void SetFaceColors(const Color& base, const Color& movie);

    std::function<void()> onDown_;
    Oxnar::SoundManager* soundManager_ = nullptr;
    Color originalMovieIconColor_ = Color::White();
    Color originalBaseColor_ = Color::White();
    bool pressed_ = false;
    bool loading_ = true;
};

}  // namespace Oxnar::HyperCasual
