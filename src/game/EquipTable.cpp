/*
 * Loads the table of enemy equipment and looks up the entry for a level. Load fetches the text and
 * logs failures, Parse turns it into entries, and Initialize derives the period that Find relies
 * on, so it must run again whenever entries change.
 */
#include "game/EquipTable.h"

#include <algorithm>
#include <cstdint>

#include "platform/Log.h"
#include "platform/Resources.h"

std::optional<EquipTable> EquipTable::Load(const std::string& name) {
    const std::string path = "EquipTables/" + name;
    std::optional<std::string> text = Resources::TryLoadText(path);
    if (!text) {
        Log::Error(path);
        return std::nullopt;
    }
    if (text->empty()) {
        Log::Error("EquipTable.Load() : file is empty.");
        return std::nullopt;
    }
    std::string error;
    std::optional<EquipTable> table = Parse(*text, error);
    if (!table)
        Log::Errorf("{}: {}", path, error);
    return table;
}

std::optional<EquipTable> EquipTable::Parse(std::string_view text, std::string& error) {
    EquipTable table;
    if (!JsonUtility::FromJson(text, table, error))
        return std::nullopt;
    table.Initialize();
    return table;
}

void EquipTable::Initialize() {
    // Starting from 0 keeps the period in Find at 1 or more, even for an empty table.
    maxIndex = 0;
    for (const Entry& entry : entries)
        maxIndex = std::max(maxIndex, entry.levelIndex);
}

EquipTable::Entry EquipTable::Find(int levelIndex) const {
    // 64-bit so that maxIndex + 1 cannot overflow; a negative index wraps like a positive one.
    const std::int64_t period = static_cast<std::int64_t>(maxIndex) + 1;
    // The second remainder handles negative indices. With maxIndex 4 the period is 5, so 7 gives 2
    // and -1 gives 4.
    const int k = static_cast<int>(((levelIndex % period) + period) % period);
    auto it = std::find_if(entries.begin(), entries.end(), [k](const Entry& e) { return e.levelIndex == k; });
    if (it != entries.end())
        return *it;
    Entry none;
    none.levelIndex = k;
    return none;
}
