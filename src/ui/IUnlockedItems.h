#pragma once

#include <string>

// What the selection screen needs to know of the player's save: which swords and blade colours are owned
// and which sword is equipped. The game's save data stands behind it.
class IUnlockedItems {
public:
    virtual ~IUnlockedItems() = default;
    virtual bool IsUnlockedSword(const std::string& name) const = 0;
    virtual bool IsUnlockedBladeMaterial(const std::string& name) const = 0;
    virtual const std::string& UsingSwordName() const = 0;
};
