/*
 * Turns the advertisement's readiness and the button's own press into its look and its answer to
 * touches. ManualStart stores the callback and the face colours, ManualUpdate picks the face from
 * loading_ and pressed_, and OnPointerDown checks the same two flags before it calls out. Since
 * loading_ starts true, presses are refused until a ManualUpdate has reported the advertisement
 * ready.
 */
#include "ui/RewardButton.h"

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Quat.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "sound/SoundManager.h"

namespace Oxnar::HyperCasual {

void RewardButton::Configure(FieldReader& fields) {
    fields.Read("soundName", soundName);
    fields.Read("inactiveColorTint", inactiveColorTint);
    fields.ReadRef("baseImage", baseImage);
    fields.ReadRef("movieIcon", movieIcon);
    fields.ReadRef("loadingIcon", loadingIcon);
    fields.ReadRef("text", text);
}

void RewardButton::ManualStart(std::function<void()> onDown, bool free, const std::string& textOverride,
                               Oxnar::SoundManager* soundManager) {
    onDown_ = std::move(onDown);
    soundManager_ = soundManager;
    pressed_ = false;
    if (free && movieIcon)
        movieIcon->gameObject()->SetActive(false);
    if (!textOverride.empty() && text)
        text->text = textOverride;
    // The colours are captured as they are now, so this must run before ManualUpdate tints the
    // images; otherwise the tint would become the normal face.
    if (movieIcon)
        originalMovieIconColor_ = movieIcon->color;
    if (baseImage)
        originalBaseColor_ = baseImage->color;
}

void RewardButton::SetFaceColors(const Color& base, const Color& movie) {
    if (baseImage)
        baseImage->color = base;
    if (movieIcon)
        movieIcon->color = movie;
}

void RewardButton::ManualUpdate(bool rewardedReady, float deltaTime) {
    loading_ = !rewardedReady;
    if (loading_ || pressed_) {
        SetFaceColors(inactiveColorTint, inactiveColorTint);
        if (!loadingIcon)
            return;
        loadingIcon->enabled = !pressed_;
        if (!pressed_) {
            Transform* t = loadingIcon->transform();
            // 360 degrees times deltaTime makes one turn per second at any frame rate.
            t->SetLocalRotation(t->localRotation() * Quat::AngleAxis(360.0f * deltaTime, Vec3::Forward()));
        }
        return;
    }
    SetFaceColors(originalBaseColor_, originalMovieIconColor_);
    if (loadingIcon)
        loadingIcon->enabled = false;
}

void RewardButton::OnPointerDown(PointerEventData&) {
    if (pressed_ || loading_ || !isActiveAndEnabled())
        return;
    // Set before the callback runs, so a Reset made inside the callback holds.
    pressed_ = true;
    if (!soundName.empty() && soundManager_)
        soundManager_->PlaySe(soundName);
    if (onDown_)
        onDown_();
}

}  // namespace Oxnar::HyperCasual
