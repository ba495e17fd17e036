#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Vec3.h"
#include "platform/render/Material.h"

class DownButton;
class GameObject;
class IUnlockedItems;
class Sword;
class SwordSelection;

// One sword on the selection wheel: the sword model found below the item and the button that picks it.
// A locked sword is drawn in the locked material and its button refuses presses, though drags on it still
// turn the wheel.
class SwordSelectionItem : public Component {
public:
    DownButton* button = nullptr;
    // Optional; shown on locked items.
    GameObject* lockIcon = nullptr;

    // The name of the sword model's object; empty when the item has no model.
    const std::string& SwordName() const { return swordName_; }
    bool Locked() const { return locked_; }
    Sword* GetSword() const { return sword_.Get(); }

    void ManualStart(SwordSelection* parent, std::function<void(SwordSelectionItem&)> onSelect,
                     const IUnlockedItems& saveData, const MaterialPtr& bladeMaterial,
                     const MaterialPtr& lockedMaterial, float swordScale, const Vec3& swordOffset,
                     float maxSwordDepth = 0.0f);
    void ManualUpdate(float deltaTime);
    // The item's turn about the wheel centre, in degrees.
    void SetAngle(float angle);
    void TryChangeBladeMaterial(const MaterialPtr& bladeMaterial);

    // Fields: button (object path with a DownButton), lockIcon (object path).
    void Configure(FieldReader& fields) override;

private:
    void PlaceModel(float swordScale, const Vec3& swordOffset, float maxSwordDepth);
    void ConnectButton();

    SwordSelection* parent_ = nullptr;
    std::function<void(SwordSelectionItem&)> onSelect_;
    Ref<Sword> sword_;
    std::string swordName_;
    bool locked_ = false;
};
