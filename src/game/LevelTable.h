#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Json.h"

class Level;
class Transform;

// The levels in play order, read from the text resource "LevelTables/" + name. The level index grows without
// bound and maps back onto the list, so the levels repeat in order.
class LevelTable {
public:
    // Level resource names; the level at index i is "Levels/" + levelNames[GetActualLevelIndex(i)].
    std::vector<std::string> levelNames;

    // None, logged, when the resource is missing, empty or not a level table.
    static std::optional<LevelTable> Load(const std::string& tableName);
    static std::optional<LevelTable> Parse(std::string_view text, std::string& error);

    // The largest level index the game plays: the number shown (index + 1) still fits an int.
    static constexpr int kMaxLevelIndex = std::numeric_limits<int>::max() - 1;
    // A stored level index brought within kMaxLevelIndex (logged when it was not).
    static int ClampLevelIndex(int levelIndex);
    // The index after levelIndex; kMaxLevelIndex stays where it is (logged) instead of overflowing.
    static int NextLevelIndex(int levelIndex);

    // levelIndex mod the number of names (levelIndex itself when there are none).
    int GetActualLevelIndex(int levelIndex) const;
    // How many times the list has been completed: levelIndex / the number of names (0 when there are none).
    int GetLoopCount(int levelIndex) const;
    // "Levels/" + the name the table gives levelIndex; "" when the table has no names.
    std::string LevelPath(int levelIndex) const;
    // A copy of the level's template under parent; none (logged with its path) when the resource is missing
    // or has no Level component.
    Level* Instantiate(int levelIndex, Transform* parent) const;

    JSON_FIELDS(LevelTable, levelNames)
};
