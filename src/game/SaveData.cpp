/*
 * Keeps a player's equipped items and unlocked names and converts them to and from JSON. Equipping
 * and unlocking are separate: neither changes the other's fields, so a caller that wants both
 * makes both calls. The unlock and query methods share two small list helpers that compare names
 * exactly, case included.
 */
#include "game/SaveData.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Unlocking a name twice leaves one entry, and names stay in the order they were first added.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (!Contains(list, name))
        list.push_back(name);
}

}  // namespace

SaveData::SaveData()
    : usingSwordName(DefaultSwordName),
      usingBladeMaterialName(DefaultBladeMaterialName),
      unlockedSwordNames{DefaultSwordName},
      unlockedBladeMaterialNames{DefaultBladeMaterialName} {}

std::optional<SaveData> SaveData::Parse(std::string_view text, std::string& error) {
    SaveData data;
    if (!JsonUtility::FromJson(text, data, error))
        return std::nullopt;
    return data;
}

std::string SaveData::ToJson(bool pretty) const {
    return JsonUtility::ToJson(*this, pretty);
}

void SaveData::EquipSword(const std::string& swordName, const std::string& bladeMaterialName) {
    if (!swordName.empty())
        usingSwordName = swordName;
    if (!bladeMaterialName.empty())
        usingBladeMaterialName = bladeMaterialName;
}

// Unlike in EquipSword, an empty name is stored here, which returns the helmet to the state of a
// new record.
void SaveData::EquipHelmet(const std::string& helmetName) {
    usingHelmetName = helmetName;
}

void SaveData::UnlockSword(const std::string& name) {
    AddOnce(unlockedSwordNames, name);
}

void SaveData::UnlockBladeMaterial(const std::string& name) {
    AddOnce(unlockedBladeMaterialNames, name);
}

void SaveData::UnlockHelmet(const std::string& name) {
    AddOnce(unlockedHelmetNames, name);
}

bool SaveData::IsUnlockedSword(const std::string& search) const {
    return Contains(unlockedSwordNames, search);
}

bool SaveData::IsUnlockedBladeMaterial(const std::string& search) const {
    return Contains(unlockedBladeMaterialNames, search);
}

bool SaveData::IsUnlockedHelmet(const std::string& search) const {
    return Contains(unlockedHelmetNames, search);
}
