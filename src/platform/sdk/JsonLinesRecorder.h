#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "platform/Json.h"
#include "platform/LineAppender.h"

// Appends one JSON object per line to a file, each stamped with the wall-clock time:
//   {"time":1766430000.125,"sdk":"attribution","call":"trackAdRevenue",...}
// The local SDK stand-ins record what the game hands them this way, so a developer can read it. The last
// lines are also kept in memory (for tests). A line that cannot be appended is logged once and written with
// the next one; recording goes on in memory.
class JsonLinesRecorder {
public:
    static constexpr std::size_t kKeptLines = 256;

    // fileName inside the persistent-data folder; "" records in memory only.
    explicit JsonLinesRecorder(std::string fileName);

    void Record(Json line);
    const std::deque<Json>& Lines() const { return lines_; }
    const std::string& FilePath() const { return filePath_; }

private:
    std::string filePath_;
    std::unique_ptr<LineAppender> out_;
    std::deque<Json> lines_;
};
