#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Vec3.h"
#include "platform/input/PointerEventData.h"
#include "platform/render/Material.h"

class BladeMaterialHolder;
class Camera;
class Canvas;
class ColorSelectionItem;
class DownButton;
class IUnlockedItems;
class RectTransform;
class SwordSelectionItem;

// The sword and blade-colour selection screen: the swords sit on a wheel about a centre below the visible
// area and turn with inertia, damping and a bounce at both ends, by dragging or with two cursor buttons.
// Touching an unlocked sword picks it (the owner then closes the screen); touching an unlocked colour
// recolours every sword and keeps the screen open. Its canvas stands in the world in front of the camera.
class SwordSelection : public Component,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler {
public:
    float angleX = 5.0f;
    float angleY = 5.0f;
    Vec3 swordPosition{0.0f, -200.0f, -50.0f};
    float swordScale = 400.0f;
    float rotationRadius = 1500.0f;
    float rotationCenterOffset = -1500.0f;
    float stepAngle = 5.0f;
    float canvasWidthByPixel = 720.0f;
    // Wide screens widen the canvas so that at least this many units fit vertically (0: off).
    float minCanvasHeightByPixel = 0.0f;
    float cameraDistance = 5.0f;
    float rotationK = 1.0f;
    float rotationD = 1.0f;
    float rotationDownD = 8.0f;
    float cursorSencitivity = 10.0f;
    // A cursor released within this many seconds of its press was tapped: the wheel then glides to the
    // next sword in that direction at cursorStepSpeed degrees per second. Held longer, it only turns at
    // cursorSencitivity while held.
    float cursorTapSeconds = 0.25f;
    float cursorStepSpeed = 60.0f;
    float bounciness = 0.2f;
    // The farthest a sword model may reach below its grip, in canvas units: longer ones (a spear's shaft)
    // are drawn smaller so they stay clear of what sits under the wheel (0: no limit).
    float maxSwordDepth = 0.0f;
    // Swords farther than this many degrees from the middle of the wheel are hidden, so a wide screen
    // shows the same few as a tall one (0: all are shown).
    float visibleAngle = 0.0f;
    Canvas* canvas = nullptr;
    std::vector<SwordSelectionItem*> items;
    std::vector<ColorSelectionItem*> colorItems;
    RectTransform* rotationCenter = nullptr;
    RectTransform* contentsRoot = nullptr;
    DownButton* leftCursor = nullptr;
    DownButton* rightCursor = nullptr;
    MaterialPtr lockedMaterial;

    // Empty until a sword is picked.
    const std::string& SelectedSwordName() const { return selectedSwordName_; }
    // Empty until a colour is picked.
    const std::string& SelectedBladeMaterialName() const { return selectedBladeMaterialName_; }
    float Rotation() const { return rotation_; }
    float RotationSpeed() const { return rotationSpeed_; }
    float AngleRange() const { return angleRange_; }
    bool Down() const { return down_; }
    int Cursor() const { return cursor_; }
    // The wheel angle a tapped cursor is gliding to, while it glides.
    bool Stepping() const { return stepping_; }
    float StepGoal() const { return stepGoal_; }
    // The wheel angle at which item i stands in the middle.
    float ItemRotation(size_t i) const { return stepAngle * static_cast<float>(i) - angleRange_; }
    // Closes the screen as if nothing had been chosen: the equipped sword, no colour (the back key).
    void Cancel();
    void SetDown(bool down) { down_ = down; }
    // Puts the wheel at an angle with a speed (tests and tools).
    void SetRotation(float rotation, float speed) {
        rotation_ = rotation;
        rotationSpeed_ = speed;
    }

    void ManualStart(Camera* camera, const IUnlockedItems& saveData, const MaterialPtr& bladeMaterial,
                     BladeMaterialHolder* bladeMaterialHolder);
    void ManualUpdate(Camera* camera, float deltaTime);

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override { (void)e; }
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override { (void)e; }

    // Fields: the settings above by name; canvas, rotationCenter, contentsRoot, leftCursor, rightCursor
    // (object paths), items and colorItems (arrays of object paths), lockedMaterial (a material name).
    void Configure(FieldReader& fields) override;

private:
    void OnSelect(SwordSelectionItem& item);
    void OnSelectColor(ColorSelectionItem& item);
    void StartCursors();
    // A cursor went down (direction +1 turns towards positive angles) or up.
    void PressCursor(int direction);
    void ReleaseCursor(int direction);
    // The wheel angle of the next item from rotation in direction, within the wheel's ends.
    float NextItemRotation(float rotation, int direction) const;
    void TurnWheel(float deltaTime);
    void GlideToStep(float deltaTime);
    void ShowItemsInView();
    void PlaceInFrontOf(const Camera& camera);

    std::string selectedSwordName_;
    std::string selectedBladeMaterialName_;
    float rotationSpeed_ = 0.0f;
    float rotation_ = 0.0f;
    bool down_ = false;
    int cursor_ = 0;
    float angleRange_ = 0.0f;
    BladeMaterialHolder* bladeMaterialHolder_ = nullptr;
    std::string equippedSwordName_;
    // Per cursor (0 left, 1 right): seconds held so far and the angle its tap steps from.
    float cursorHeld_[2] = {0.0f, 0.0f};
    bool cursorPressed_[2] = {false, false};
    float stepFrom_[2] = {0.0f, 0.0f};
    bool stepping_ = false;
    float stepGoal_ = 0.0f;
};
