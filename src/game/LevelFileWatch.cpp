/*
 * Works out which file a level index leads to, describes it for a message, and waits until that
 * file changes. The constructor takes a stamp of the file's state, and the waiting routine
 * compares fresh stamps with it, so a change made before the wait begins is noticed too. The
 * routine reads the watch's members, so the watch must outlive it.
 */
#include "game/LevelFileWatch.h"

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "game/LevelTable.h"
#include "platform/Resources.h"
#include "platform/Templates.h"

LevelFileWatch::LevelFileWatch(const LevelTable* table, std::string tableName, int levelIndex) {
    const std::string tablePath = "LevelTables/" + tableName;
    if (!table) {
        description_ = fmt::format("level {}: the level table {} did not load", levelIndex + 1, tablePath);
        return;
    }
    // Both early returns leave resource_ empty, and CoWaitForChange then never ends.
    resource_ = table->LevelPath(levelIndex);
    if (resource_.empty()) {
        description_ = fmt::format("level {}: levelNames of {} is empty", levelIndex + 1, tablePath);
        return;
    }
    // The file as the designer knows it: its path inside the assets folder.
    std::string file = resource_ + " (no such file)";
    if (const std::optional<std::string> full = Resources::FullPath(resource_))
        file = resource_ + std::filesystem::path(*full).extension().string();
    description_ = fmt::format("level {}: {}, named by levelNames[{}] of {}", levelIndex + 1, file,
                               table->GetActualLevelIndex(levelIndex), tablePath);
    // Taken last because Stamp reads resource_.
    stamp_ = Stamp();
}

std::string LevelFileWatch::Stamp() const {
    const std::optional<std::string> file = resource_.empty() ? std::nullopt : Resources::FullPath(resource_);
    if (!file)
        return "";
    std::error_code ec;
    // With ec these calls return fixed error values instead of throwing, so a file that vanishes
    // in between still yields a stamp.
    const auto written = std::filesystem::last_write_time(*file, ec).time_since_epoch().count();
    const auto size = std::filesystem::file_size(*file, ec);
    return fmt::format("{} {} {}", *file, written, size);
}

Routine LevelFileWatch::CoWaitForChange() const {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        const Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < next)
            co_await Routine::NextFrame();
        if (!resource_.empty() && Stamp() != stamp_) {
            Templates::ClearCache();
            co_return;
        }
    }
}
