/*
 * Stamps each record with the wall-clock time, appends it to the file if there is one, then keeps
 * it in memory, dropping the oldest beyond the limit.
 */
#include "platform/sdk/JsonLinesRecorder.h"

#include <filesystem>

#include "platform/Time.h"

JsonLinesRecorder::JsonLinesRecorder(std::string fileName) {
    if (fileName.empty())
        return;
    filePath_ = (std::filesystem::path(Application::persistentDataPath()) / fileName).string();
    out_ = std::make_unique<LineAppender>(filePath_, "JsonLinesRecorder");
}

void JsonLinesRecorder::Record(Json line) {
    Json stamped = Json::object();
    stamped["time"] = Clock::UnixSecondsPrecise();
    // Copied after the stamp, so a "time" key in line replaces it.
    for (auto it = line.begin(); it != line.end(); ++it)
        stamped[it.key()] = it.value();
    if (out_)
        out_->Append(JsonUtility::Dump(stamped, false));
    lines_.push_back(std::move(stamped));
    if (lines_.size() > kKeptLines)
        lines_.pop_front();
}
