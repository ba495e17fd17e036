/*
 * Runs the selection wheel as one angle, rotation_, that drags, held cursors and glides all
 * change. The input handlers only leave behind a speed, a flag, a hold count or a glide goal;
 * TurnWheel applies them with damping and keeps the angle within angleRange_ either side of 0.
 * ManualUpdate calls it before it turns the centre, hides far swords and places the canvas, so the
 * picture follows the new angle. Picks arrive through OnSelect and OnSelectColor, which store
 * names for the owner to read. ManualStart must come first, as it sets the range, the items'
 * angles and the callbacks.
 */
#include "ui/SwordSelection.h"

#include <algorithm>
#include <cmath>

#include "fighters/BladeMaterialHolder.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/ColorSelectionItem.h"
#include "ui/DownButton.h"
#include "ui/IUnlockedItems.h"
#include "ui/SwordSelectionItem.h"
#include "ui/WorldCanvasPlacement.h"

void SwordSelection::Configure(FieldReader& f) {
    f.Read("angleX", angleX);
    f.Read("angleY", angleY);
    f.Read("swordPosition", swordPosition);
    f.Read("swordScale", swordScale);
    f.Read("rotationRadius", rotationRadius);
    f.Read("rotationCenterOffset", rotationCenterOffset);
    f.Read("stepAngle", stepAngle);
    f.Read("canvasWidthByPixel", canvasWidthByPixel);
    f.Read("minCanvasHeightByPixel", minCanvasHeightByPixel);
    f.Read("cameraDistance", cameraDistance);
    f.Read("rotationK", rotationK);
    f.Read("rotationD", rotationD);
    f.Read("rotationDownD", rotationDownD);
    f.Read("cursorSencitivity", cursorSencitivity);
    f.Read("cursorTapSeconds", cursorTapSeconds);
    f.Read("cursorStepSpeed", cursorStepSpeed);
    f.Read("maxSwordDepth", maxSwordDepth);
    f.Read("visibleAngle", visibleAngle);
    f.Read("bounciness", bounciness);
    f.ReadRef("canvas", canvas);
    f.ReadRefs("items", items);
    f.ReadRefs("colorItems", colorItems);
    f.ReadRef("rotationCenter", rotationCenter);
    f.ReadRef("contentsRoot", contentsRoot);
    f.ReadRef("leftCursor", leftCursor);
    f.ReadRef("rightCursor", rightCursor);
    std::string locked;
    f.Read("lockedMaterial", locked);
    if (!locked.empty())
        lockedMaterial = Material::Load(locked);
    if (!(canvasWidthByPixel > 0.0f)) {
        Log::Errorf("{}: SwordSelection canvasWidthByPixel must be above 0; using 720", f.source());
        canvasWidthByPixel = 720.0f;
    }
}

void SwordSelection::ManualStart(Camera* camera, const IUnlockedItems& saveData,
                                 const MaterialPtr& bladeMaterial, BladeMaterialHolder* holder) {
    bladeMaterialHolder_ = holder;
    if (canvas)
        canvas->worldCamera = camera;
    size_t sel = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->ManualStart(
            this, [this](SwordSelectionItem& item) { OnSelect(item); }, saveData, bladeMaterial,
            lockedMaterial, swordScale, swordPosition, maxSwordDepth);
        if (!items[i]->SwordName().empty() && items[i]->SwordName() == saveData.UsingSwordName())
            sel = i;
    }
    for (ColorSelectionItem* c : colorItems)
        c->ManualStart(
            this, [this](ColorSelectionItem& item) { OnSelectColor(item); }, saveData, lockedMaterial);
    float n = static_cast<float>(items.size());
    // With 5 items and stepAngle 5 the range is 10: item 0 is placed at 10 and item 4 at -10. A
    // rotation_ of -10 brings item 0 to the middle, because its own angle plus rotation_ is then
    // 0.
    angleRange_ = items.empty() ? 0.0f : stepAngle * (n - 1.0f) * 0.5f;
    rotation_ = stepAngle * static_cast<float>(sel) - angleRange_;
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->SetAngle(angleRange_ - static_cast<float>(i) * stepAngle);
    equippedSwordName_ = saveData.UsingSwordName();
    // Without a saved name the sword that starts in the middle counts as equipped, so Cancel has a
    // name to give back.
    if (equippedSwordName_.empty() && sel < items.size())
        equippedSwordName_ = items[sel]->SwordName();
    StartCursors();
}

void SwordSelection::Cancel() {
    Log::Info("SwordSelection: closed without a choice");
    selectedSwordName_ = equippedSwordName_;
    selectedBladeMaterialName_.clear();
}

void SwordSelection::StartCursors() {
    if (leftCursor) {
        leftCursor->useClick = false;
        leftCursor->ManualStart([this](const std::string&) { PressCursor(+1); });
        leftCursor->UpCallback = [this](PointerEventData&) { ReleaseCursor(+1); };
    }
    if (rightCursor) {
        rightCursor->useClick = false;
        rightCursor->ManualStart([this](const std::string&) { PressCursor(-1); });
        rightCursor->UpCallback = [this](PointerEventData&) { ReleaseCursor(-1); };
    }
}

// The left cursor counts -1 while held and turns the wheel towards positive angles.
void SwordSelection::PressCursor(int direction) {
    const int i = direction > 0 ? 0 : 1;
    // The directions are summed, so holding both cursors gives 0 and they cancel out.
    cursor_ -= direction;
    cursorPressed_[i] = true;
    cursorHeld_[i] = 0.0f;
    // During a glide the next step counts from its goal, not from the angle reached so far, so
    // quick taps add up to several swords.
    stepFrom_[i] = stepping_ ? stepGoal_ : rotation_;
}

void SwordSelection::ReleaseCursor(int direction) {
    const int i = direction > 0 ? 0 : 1;
    cursor_ += direction;
    if (!cursorPressed_[i])
        return;
    cursorPressed_[i] = false;
    if (cursorHeld_[i] < cursorTapSeconds && !items.empty()) {
        // The step starts from the angle noted at the press, since the wheel has already turned a
        // little while held: 0.2 seconds at 10 degrees per second is 2 degrees.
        stepGoal_ = NextItemRotation(stepFrom_[i], direction);
        stepping_ = true;
        rotationSpeed_ = 0.0f;
    }
}

float SwordSelection::NextItemRotation(float rotation, int direction) const {
    if (!(stepAngle > 0.0f))
        return rotation;
    // The angle as a fractional item index: with stepAngle 5 and a range of 10, rotation -3 gives
    // 1.4, so direction +1 goes to item 2 (angle 0) and -1 to item 1 (angle -5).
    const float at = (rotation + angleRange_) / stepAngle;
    constexpr float kOnItem = 1e-3f;
    // The tolerance treats a wheel a hair off an item as standing on it: going up, 1.9995 leads to
    // 3 and not to 2.
    float next = direction > 0 ? std::floor(at + kOnItem) + 1.0f : std::ceil(at - kOnItem) - 1.0f;
    // Needs at least one item, or size() - 1 would wrap round; ReleaseCursor checks for that
    // before calling.
    next = std::clamp(next, 0.0f, static_cast<float>(items.size() - 1));
    return ItemRotation(static_cast<size_t>(next));
}

void SwordSelection::GlideToStep(float dt) {
    // The glide waits while a cursor is held, so the two do not both move the wheel.
    if (!stepping_ || cursor_ != 0)
        return;
    const float left = stepGoal_ - rotation_;
    const float move = cursorStepSpeed * dt;
    if (std::abs(left) <= move) {
        rotation_ = stepGoal_;
        stepping_ = false;
    } else {
        rotation_ += left > 0.0f ? move : -move;
    }
}

void SwordSelection::TurnWheel(float dt) {
    for (int i = 0; i < 2; ++i) {
        if (cursorPressed_[i])
            cursorHeld_[i] += dt;
    }
    float d = down_ ? rotationDownD : rotationD;
    // The clamp stops a long frame from reversing the wheel: rotationDownD 8 over 0.2 seconds
    // would give a factor of -0.6, which becomes 0.
    rotationSpeed_ *= std::clamp(1.0f - d * dt, 0.0f, 1.0f);
    rotation_ += rotationSpeed_ * dt - cursorSencitivity * static_cast<float>(cursor_) * dt;
    GlideToStep(dt);
    if (rotation_ >= 180.0f) {
        rotation_ -= 360.0f;
    } else if (rotation_ < -180.0f) {
        rotation_ += 360.0f;
    }
    if (rotation_ < -angleRange_) {
        // At an end the speed is turned round and cut: -50 with bounciness 0.2 becomes 10.
        rotationSpeed_ = -rotationSpeed_ * bounciness;
        rotation_ = -angleRange_;
    } else if (rotation_ > angleRange_) {
        rotationSpeed_ = -rotationSpeed_ * bounciness;
        rotation_ = angleRange_;
    }
}

void SwordSelection::ShowItemsInView() {
    if (!(visibleAngle > 0.0f))
        return;
    for (size_t i = 0; i < items.size(); ++i) {
        // The first part must match the angle ManualStart gives the item; adding rotation_ yields
        // its distance from the middle.
        const float angle = angleRange_ - static_cast<float>(i) * stepAngle + rotation_;
        GameObject* obj = items[i]->gameObject();
        const bool inView = std::abs(angle) <= visibleAngle;
        if (obj->activeSelf() != inView)
            obj->SetActive(inView);
    }
}

void SwordSelection::PlaceInFrontOf(const Camera& camera) {
    const Transform* ct = camera.transform();
    Quat tilt = Quat::AngleAxis(angleX, ct->right()) * Quat::AngleAxis(angleY, ct->up());
    WorldCanvasPlacement::Place(camera, canvasWidthByPixel, minCanvasHeightByPixel, cameraDistance, tilt,
                                *transform(), canvas ? canvas->rectTransform() : nullptr, contentsRoot);
}

void SwordSelection::ManualUpdate(Camera* camera, float dt) {
    if (Input::GetBackKeyDown())
        Cancel();
    TurnWheel(dt);
    if (rotationCenter) {
        rotationCenter->transform()->SetLocalRotation(Quat::AngleAxis(rotation_, Vec3::Forward()));
        rotationCenter->anchoredPosition = {0.0f, rotationCenterOffset};
    }
    ShowItemsInView();
    if (camera && camera->transform())
        PlaceInFrontOf(*camera);
    for (SwordSelectionItem* item : items)
        item->ManualUpdate(dt);
    for (ColorSelectionItem* c : colorItems)
        c->ManualUpdate(dt);
}

void SwordSelection::OnPointerDown(PointerEventData&) {
    down_ = true;
}

void SwordSelection::OnPointerUp(PointerEventData&) {
    down_ = false;
}

// Dragging to the right turns the wheel towards negative angles.
void SwordSelection::OnDrag(PointerEventData& e) {
    stepping_ = false;
    float side = static_cast<float>(std::max(Screen::width(), Screen::height()));
    if (side <= 0.0f)
        return;
    // Adds speed rather than angle, so the wheel runs on after the finger stops. Dividing by the
    // larger side makes a swipe act alike at different resolutions: 64 pixels on a side of 1280
    // with rotationK 1 add -0.05.
    rotationSpeed_ += -(1.0f / side) * e.delta.x * rotationK;
}

void SwordSelection::OnSelect(SwordSelectionItem& item) {
    selectedSwordName_ = item.SwordName();
    // Marks the wheel as touched, so rotationDownD slows it until OnPointerUp or SetDown(false).
    down_ = true;
}

void SwordSelection::OnSelectColor(ColorSelectionItem& item) {
    selectedBladeMaterialName_ = item.BladeMaterialName();
    // The name stays stored even when no material is found for it; the swords are then not
    // recoloured.
    MaterialPtr m = bladeMaterialHolder_ ? bladeMaterialHolder_->Find(selectedBladeMaterialName_) : nullptr;
    if (m) {
        for (SwordSelectionItem* s : items)
            s->TryChangeBladeMaterial(m);
    }
    down_ = true;
}
