#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/render/Material.h"

class Crystal;
class DownButton;
class GameObject;
class IUnlockedItems;
class SwordSelection;

// One blade colour on the selection screen: a crystal in that colour and the button that picks it. A
// locked colour shows its crystal in the locked material and refuses presses.
class ColorSelectionItem : public Component {
public:
    DownButton* button = nullptr;
    std::string bladeMaterialName;
    Crystal* crystal = nullptr;
    // Optional; shown on locked items.
    GameObject* lockIcon = nullptr;

    const std::string& BladeMaterialName() const { return bladeMaterialName; }
    bool Locked() const { return locked_; }

    void ManualStart(SwordSelection* parent, std::function<void(ColorSelectionItem&)> onSelect,
                     const IUnlockedItems& saveData, const MaterialPtr& lockedMaterial);
    void ManualUpdate(float deltaTime);

    // Fields: button (object path with a DownButton), bladeMaterialName, crystal (object path with a
    // Crystal), lockIcon (object path).
    void Configure(FieldReader& fields) override;

private:
    SwordSelection* parent_ = nullptr;
    std::function<void(ColorSelectionItem&)> onSelect_;
    bool locked_ = false;
};
