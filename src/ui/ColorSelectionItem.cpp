/*
 * Ties one blade colour's crystal, button and lock icon to the player's save. ManualStart looks up
 * bladeMaterialName, so Configure must have filled it in first, and the resulting locked_ then
 * decides the material, the button and the icon. A press reaches the owner through onSelect_ with
 * the item itself as the argument.
 */
#include "ui/ColorSelectionItem.h"

#include "fighters/Crystal.h"
#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "ui/DownButton.h"
#include "ui/IUnlockedItems.h"
#include "ui/SelectionLook.h"
#include "ui/SwordSelection.h"

void ColorSelectionItem::Configure(FieldReader& fields) {
    fields.ReadRef("button", button);
    fields.Read("bladeMaterialName", bladeMaterialName);
    fields.ReadRef("crystal", crystal);
    fields.ReadObject("lockIcon", lockIcon);
}

void ColorSelectionItem::ManualStart(SwordSelection* parent,
                                     std::function<void(ColorSelectionItem&)> onSelect,
                                     const IUnlockedItems& saveData, const MaterialPtr& lockedMaterial) {
    parent_ = parent;
    onSelect_ = std::move(onSelect);
    locked_ = !saveData.IsUnlockedBladeMaterial(bladeMaterialName);
    if (locked_)
        SelectionLook::ReplaceMaterials(*gameObject(), lockedMaterial);
    if (button) {
        // The callback holds a bare this, so the item must outlive any press the button can still
        // report.
        button->ManualStart([this](const std::string&) {
            if (onSelect_)
                onSelect_(*this);
        });
        button->enabled = !locked_;
    }
    if (crystal)
        crystal->ManualStart(bladeMaterialName, locked_ ? lockedMaterial : nullptr);
    if (lockIcon)
        lockIcon->SetActive(locked_);
}

void ColorSelectionItem::ManualUpdate(float deltaTime) {
    if (crystal && crystal->isActiveAndEnabled())
        crystal->ManualUpdate(deltaTime);
}
