#include "platform/sdk/JsonLinesRecorder.h"

#include <filesystem>

#include "platform/Log.h"
#include "platform/Time.h"

JsonLinesRecorder::JsonLinesRecorder(std::string fileName) {
    if (!fileName.empty())
        filePath_ = (std::filesystem::path(Application::persistentDataPath()) / fileName).string();
}

void JsonLinesRecorder::Record(Json line) {
    Json stamped = Json::object();
    stamped["time"] = Clock::UnixSecondsPrecise();
    for (auto it = line.begin(); it != line.end(); ++it)
        stamped[it.key()] = it.value();
    if (!filePath_.empty() && !openFailed_) {
        if (!out_.is_open()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(filePath_).parent_path(), ec);
            out_.open(filePath_, std::ios::binary | std::ios::app);
        }
        if (out_) {
            out_ << JsonUtility::Dump(stamped, false) << '\n';
            out_.flush();
        } else {
            openFailed_ = true;
            Log::Error("JsonLinesRecorder: cannot open " + filePath_ + " for appending");
        }
    }
    lines_.push_back(std::move(stamped));
    if (lines_.size() > kKeptLines)
        lines_.pop_front();
}
