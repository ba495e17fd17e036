/*
 * Prepares one sword of the selection wheel and links its button to the wheel. ManualStart looks
 * up the model below the item, fits it, then either starts it with the blade material or puts it
 * in the locked material. That choice sets locked_, which the button and the lock icon then
 * follow. The button handlers read parent_ and onSelect_ only when they fire, so they use what the
 * latest ManualStart stored. Later updates and blade colour changes go straight to the sword and
 * do nothing when there is none.
 */
#include "ui/SwordSelectionItem.h"

#include <algorithm>
#include <vector>

#include "fighters/Sword.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/RectTransform.h"
#include "ui/DownButton.h"
#include "ui/IUnlockedItems.h"
#include "ui/SelectionLook.h"
#include "ui/SwordSelection.h"

namespace {

// Matches by address: a renderer counts as blade only if that very object is listed in the sword's
// bladeRenderers.
bool IsBladeRenderer(const Sword& sword, const MeshRenderer& renderer) {
    return std::find(sword.bladeRenderers.begin(), sword.bladeRenderers.end(), &renderer) !=
           sword.bladeRenderers.end();
}

}  // namespace

void SwordSelectionItem::Configure(FieldReader& fields) {
    fields.ReadRef("button", button);
    fields.ReadObject("lockIcon", lockIcon);
}

void SwordSelectionItem::ManualStart(SwordSelection* parent,
                                     std::function<void(SwordSelectionItem&)> onSelect,
                                     const IUnlockedItems& saveData, const MaterialPtr& bladeMaterial,
                                     const MaterialPtr& lockedMaterial, float swordScale,
                                     const Vec3& swordOffset, float maxSwordDepth) {
    parent_ = parent;
    onSelect_ = std::move(onSelect);
    sword_ = gameObject()->GetComponentInChildren<Sword>(true);
    // Cleared first, so a second call after the sword was unlocked does not keep the old state,
    // and an item without a model counts as unlocked.
    locked_ = false;
    if (Sword* sword = sword_.Get()) {
        PlaceModel(swordScale, swordOffset, maxSwordDepth);
        swordName_ = sword->gameObject()->name;
        SelectionLook::DrawOnTop(*sword->gameObject());
        if (saveData.IsUnlockedSword(swordName_)) {
            sword->ManualStart(bladeMaterial, nullptr);
        } else {
            // The blade keeps taking the current colour; the rest of a locked sword is in the locked
            // material.
            SelectionLook::ReplaceMaterials(*sword->gameObject(), lockedMaterial,
                                            [sword](const MeshRenderer& renderer, const MaterialPtr& slot) {
                                                // Both tests are needed: a blade renderer may also
                                                // hold slots that are not blade slots, and those go
                                                // to the locked material like the rest.
                                                return IsBladeRenderer(*sword, renderer) && Sword::IsBladeSlot(slot);
                                            });
            locked_ = true;
        }
    }
    // A locked sword never gets ManualStart, so this call is what hands it the current blade
    // material.
    TryChangeBladeMaterial(bladeMaterial);
    // Must follow the unlock check, because the button is enabled or disabled from locked_.
    ConnectButton();
    if (lockIcon)
        lockIcon->SetActive(locked_);
}

// A sword that reaches farther behind its grip than maxSwordDepth allows is drawn smaller.
void SwordSelectionItem::PlaceModel(float swordScale, const Vec3& swordOffset, float maxSwordDepth) {
    // The offset is split: its z moves the button, while x and y move the model, whose own z stays
    // 0.
    if (button) {
        if (RectTransform* r = button->GetRectTransform()) {
            Vec3 p = r->anchoredPosition3D();
            r->SetAnchoredPosition3D({p.x, p.y, swordOffset.z});
        }
    }
    Transform* t = sword_->transform();
    // Back to scale one before measuring, so that depth is in unscaled units and a repeated call
    // does not start from the scale set last time.
    t->SetLocalScale({1.0f, 1.0f, 1.0f});
    const float depth = -SelectionLook::LowestLocalZ(*sword_->gameObject());
    // With depth 2, swordScale 3 and maxSwordDepth 4, the sword would reach 6, so the scale
    // becomes 4 / 2 = 2. A limit of 0 or less turns this off, and passing the test rules out a
    // depth of 0 in the division.
    if (maxSwordDepth > 0.0f && depth * swordScale > maxSwordDepth)
        swordScale = maxSwordDepth / depth;
    t->SetLocalScale({swordScale, swordScale, swordScale});
    t->SetLocalPosition({swordOffset.x, swordOffset.y, 0.0f});
    t->SetLocalRotation(Quat::Identity());
}

void SwordSelectionItem::ConnectButton() {
    if (!button)
        return;
    // The handlers capture this, so the item has to live as long as the button can call them.
    button->ManualStart([this](const std::string&) {
        if (onSelect_)
            onSelect_(*this);
    });
    button->DownCallback = [this](PointerEventData&) {
        if (parent_)
            parent_->SetDown(true);
    };
    button->UpCallback = [this](PointerEventData&) {
        if (parent_)
            parent_->SetDown(false);
    };
    button->DragCallback = [this](PointerEventData& e) {
        if (parent_)
            parent_->OnDrag(e);
    };
    button->enabled = !locked_;
}

void SwordSelectionItem::SetAngle(float angle) {
    transform()->SetLocalRotation(Quat::AngleAxis(angle, Vec3::Forward()));
}

void SwordSelectionItem::ManualUpdate(float deltaTime) {
    if (Sword* sword = sword_.Get())
        sword->ManualUpdate(deltaTime);
}

void SwordSelectionItem::TryChangeBladeMaterial(const MaterialPtr& bladeMaterial) {
    if (Sword* sword = sword_.Get())
        sword->SetBladeMaterial(bladeMaterial);
}
