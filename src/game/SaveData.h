#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"

// The player's equipment and unlocks, stored as JSON text under the preference key "saveData".
class SaveData {
public:
    static constexpr const char* DefaultSwordName = "DefaultSword";
    static constexpr const char* DefaultBladeMaterialName = "BlueBlade";

    // A new record: the default sword and blade material equipped and unlocked, no helmet.
    SaveData();

    // The record in text; none, with the reason in error, when the text is not a save record. Keys absent
    // from the text keep the new-record values.
    static std::optional<SaveData> Parse(std::string_view text, std::string& error);
    // Compact, or indented by four spaces.
    std::string ToJson(bool pretty) const;

    const std::string& UsingSwordName() const { return usingSwordName; }
    const std::string& UsingBladeMaterialName() const { return usingBladeMaterialName; }
    const std::string& UsingHelmetName() const { return usingHelmetName; }

    // An empty name leaves that part as it is. Equipping does not check the unlocked lists.
    void EquipSword(const std::string& swordName, const std::string& bladeMaterialName);
    void EquipHelmet(const std::string& helmetName);

    void UnlockSword(const std::string& name);
    void UnlockBladeMaterial(const std::string& name);
    void UnlockHelmet(const std::string& name);

    bool IsUnlockedSword(const std::string& search) const;
    bool IsUnlockedBladeMaterial(const std::string& search) const;
    bool IsUnlockedHelmet(const std::string& search) const;

    const std::vector<std::string>& UnlockedSwordNames() const { return unlockedSwordNames; }
    const std::vector<std::string>& UnlockedBladeMaterialNames() const { return unlockedBladeMaterialNames; }
    const std::vector<std::string>& UnlockedHelmetNames() const { return unlockedHelmetNames; }

    bool operator==(const SaveData&) const = default;

    JSON_FIELDS(SaveData, usingSwordName, usingBladeMaterialName, usingHelmetName, unlockedSwordNames,
                unlockedBladeMaterialNames, unlockedHelmetNames)

private:
    std::string usingSwordName;
    std::string usingBladeMaterialName;
    std::string usingHelmetName;
    std::vector<std::string> unlockedSwordNames;
    std::vector<std::string> unlockedBladeMaterialNames;
    std::vector<std::string> unlockedHelmetNames;
};
