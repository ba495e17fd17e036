#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"

// The enemy's equipment per level, read from the text resource "EquipTables/" + name. The table repeats with
// period maxIndex + 1, independent of the number of levels.
class EquipTable {
public:
    struct Entry {
        int levelIndex = 0;
        // Empty names mean no named equipment (the level then gives the defaults).
        std::string swordName;
        std::string helmetName;
        std::string bladeMaterialName;

        bool operator==(const Entry&) const = default;
        JSON_FIELDS(Entry, levelIndex, swordName, helmetName, bladeMaterialName)
    };

    std::vector<Entry> entries;
    // The largest levelIndex among the entries, at least 0; computed by Initialize, not read from the text.
    int maxIndex = 0;

    // None, logged, when the resource is missing, empty or not an equipment table.
    static std::optional<EquipTable> Load(const std::string& name);
    // The table in text, initialized; none with the reason in error.
    static std::optional<EquipTable> Parse(std::string_view text, std::string& error);

    void Initialize();
    // The first entry for levelIndex mod (maxIndex + 1); an entry with that index and no names when none
    // matches.
    Entry Find(int levelIndex) const;

    JSON_FIELDS(EquipTable, entries)
};
