#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Quat.h"
#include "platform/Routine.h"
#include "platform/Vec2.h"
#include "platform/Vec3.h"
#include "platform/input/PointerEventData.h"
#include "platform/render/Material.h"

class Camera;
class Canvas;
class Crystal;
class DownButton;
class RectTransform;
class Sword;
class Text;
namespace Oxnar::HyperCasual {
class RewardButton;
class SystemService;
}  // namespace Oxnar::HyperCasual

// The reward screen after a won level: the new sword (or a crystal in a new blade colour) spins on a holder
// the player can turn with a finger; accepting plays a rewarded advertisement, and the reward counts only
// when the advertisement grants it. Declining closes the screen without a reward.
class NewSwordUi : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    float swordScale = 400.0f;
    float canvasWidthByPixel = 720.0f;
    // Wide screens widen the canvas so that at least this many units fit vertically (0: off).
    float minCanvasHeightByPixel = 0.0f;
    float cameraDistance = 5.0f;
    Vec3 swordOffset{0.0f, -200.0f, -50.0f};
    float rotationRadius = 1.0f;
    float rotationK = 1.0f;
    float rotationD = 2.0f;
    float rotationDownD = 16.0f;
    Canvas* canvas = nullptr;
    RectTransform* swordRoot = nullptr;
    RectTransform* contentsRoot = nullptr;
    Oxnar::HyperCasual::RewardButton* acceptButton = nullptr;
    DownButton* declineButton = nullptr;
    Crystal* crystal = nullptr;
    // Optional: names the offer ("NEW SWORD: KATANA", "NEW COLOUR: RED").
    Text* itemNameText = nullptr;
    // Optional: the line under the name; it reads unlockedCaption once the reward is granted.
    Text* captionText = nullptr;
    std::string unlockedCaption = "UNLOCKED!";
    // Played when the reward is granted; the screen then stays up this long so the moment is seen and
    // heard before the game goes on.
    std::string unlockSoundName;
    float unlockedShowSeconds = 0.0f;

    bool Gotten() const { return gotten_; }
    bool Declined() const { return declined_; }
    const Vec3& SwordAngularVelocity() const { return swordAngularVelocity_; }
    void SetSwordAngularVelocity(const Vec3& w) { swordAngularVelocity_ = w; }
    const Quat& SwordRotation() const { return swordRotation_; }
    Sword* ShownSword() const { return sword_.Get(); }

    // Runs the screen until the reward is received or declined. swordPrefab is a sword template path, or
    // empty to offer bladeMaterial as a crystal.
    Routine CoShow(Camera* camera, Oxnar::HyperCasual::SystemService* systemService, std::string swordPrefab,
                   MaterialPtr bladeMaterial);
    void ManualUpdate(Camera* camera, float deltaTime);

    void OnDownAccept();
    void OnDownDecline(const std::string& message);

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override { (void)e; }
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override { (void)e; }

    // What the screen offers, as its name line reads: the sword's name, or else the blade colour's.
    static std::string OfferName(const std::string& swordName, const std::string& bladeMaterialName);

    // The spin a drag step adds: the grab point on the sphere of radius around centre, seen along the ray
    // from origin in direction, turned by the drag step (pixels, over the larger screen side). A ray that
    // misses the sphere adds nothing.
    static Vec3 DragSpin(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radius,
                         Vec2 deltaPixels, float screenSide, float gain);

    // Fields: the settings above by name; canvas, swordRoot, contentsRoot, acceptButton, declineButton,
    // crystal, itemNameText, captionText (object paths).
    void Configure(FieldReader& fields) override;

private:
    void ShowItem(const std::string& swordPrefab, const MaterialPtr& bladeMaterial);
    Routine CoShowUnlocked();
    void Spin(float deltaTime);

    bool gotten_ = false;
    bool accepted_ = false;
    bool declined_ = false;
    bool down_ = false;
    Vec3 swordAngularVelocity_{};
    Quat swordRotation_ = Quat::Identity();
    Camera* camera_ = nullptr;
    Oxnar::HyperCasual::SystemService* systemService_ = nullptr;
    Ref<Sword> sword_;
};
