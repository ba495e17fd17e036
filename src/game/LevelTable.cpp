/*
 * Loads the list of level names and turns any level index into one of them, repeating the list
 * when the index runs past its end. The path lookup and the creation of a level both go through
 * GetActualLevelIndex, while GetLoopCount tells which repetition the index falls in. Parsing does
 * not demand any names, so each of these handles an empty list itself.
 */
#include "game/LevelTable.h"

#include "fighters/Level.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Templates.h"

std::optional<LevelTable> LevelTable::Load(const std::string& tableName) {
    const std::string path = "LevelTables/" + tableName;
    std::optional<std::string> text = Resources::TryLoadText(path);
    if (!text) {
        Log::Error(path);
        return std::nullopt;
    }
    if (text->empty()) {
        Log::Error(tableName + " has empty json.");
        return std::nullopt;
    }
    std::string error;
    std::optional<LevelTable> table = Parse(*text, error);
    if (!table)
        Log::Errorf("{}: {}", path, error);
    return table;
}

std::optional<LevelTable> LevelTable::Parse(std::string_view text, std::string& error) {
    LevelTable table;
    if (!JsonUtility::FromJson(text, table, error))
        return std::nullopt;
    return table;
}

// Limits only the upper end; negative indices pass through and are wrapped later by
// GetActualLevelIndex.
int LevelTable::ClampLevelIndex(int levelIndex) {
    if (levelIndex <= kMaxLevelIndex)
        return levelIndex;
    Log::Errorf("LevelTable: level index {} is past the last one the game plays; using {}", levelIndex,
                kMaxLevelIndex);
    return kMaxLevelIndex;
}

int LevelTable::NextLevelIndex(int levelIndex) {
    if (levelIndex < kMaxLevelIndex)
        return levelIndex + 1;
    Log::Errorf("LevelTable: level index {} is the last one the game plays; it stays", kMaxLevelIndex);
    return kMaxLevelIndex;
}

// Floor division and modulo, so that a negative index (a hand-edited preference) still names a level.
int LevelTable::GetActualLevelIndex(int levelIndex) const {
    const int n = static_cast<int>(levelNames.size());
    if (n == 0)
        return levelIndex;
    // In C++ the remainder takes the sign of the dividend. With 3 names, 7 gives 1, while -1 gives
    // remainder -1 and so 2.
    const int r = levelIndex % n;
    return r < 0 ? r + n : r;
}

int LevelTable::GetLoopCount(int levelIndex) const {
    const int n = static_cast<int>(levelNames.size());
    if (n == 0)
        return 0;
    const int q = levelIndex / n;
    // Division truncates toward zero, so a negative remainder needs one less: with 3 names, -1
    // gives 0 and then -1, while -3 divides evenly and stays -1. Loop count times n plus the
    // actual index equals levelIndex again.
    return levelIndex % n < 0 ? q - 1 : q;
}

std::string LevelTable::LevelPath(int levelIndex) const {
    if (levelNames.empty())
        return "";
    return "Levels/" + levelNames[static_cast<size_t>(GetActualLevelIndex(levelIndex))];
}

Level* LevelTable::Instantiate(int levelIndex, Transform* parent) const {
    if (levelNames.empty()) {
        Log::Error("LevelTable: the table has no level names");
        return nullptr;
    }
    const std::string path = LevelPath(levelIndex);
    if (!Resources::Exists(path)) {
        Log::Error(path);
        return nullptr;
    }
    GameObject* obj = Templates::Instantiate(path, parent);
    Level* level = obj ? obj->GetComponent<Level>() : nullptr;
    // An object without a Level is of no use to the caller, so it is destroyed here and does not
    // linger under parent.
    if (obj && !level) {
        Log::Error(path + ": the template has no Level component");
        GameObject::Destroy(obj);
    }
    return level;
}
