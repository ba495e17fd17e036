#pragma once

#include <string>

#include "platform/Routine.h"

class LevelTable;

// A level that did not load, as the game controller reports it and waits for it to be fixed: which file the
// level table names for the index, and whether that file has changed since.
class LevelFileWatch {
public:
    // table is none when the level table itself did not load (then nothing can change until a restart).
    LevelFileWatch(const LevelTable* table, std::string tableName, int levelIndex);

    // "level 5: Levels/Level05.json, named by levelNames[4] of LevelTables/Default".
    const std::string& Describe() const { return description_; }
    // Ends once the level's file differs from what it was when the watch was made (appeared, went, or was
    // written), looking once per second of wall time, whatever the game's clock does. The template cache is
    // cleared then, so the next load reads the file afresh.
    Routine CoWaitForChange() const;

private:
    std::string Stamp() const;

    std::string resource_;  // "Levels/Level05", or "" without a table
    std::string description_;
    std::string stamp_;
};
