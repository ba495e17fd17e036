/*
 * Passes each log line to stderr, the log file and the listeners, as far as these are set up, from
 * one shared state behind one mutex. Write serves stderr and the file under the lock, then calls
 * the listeners with the lock released. The file's size is counted as lines go in, and reaching
 * the limit triggers a rotation. LogCapture is built on the same listener calls and keeps lines in
 * memory.
 */
#include "platform/Log.h"

#include <cstdio>
#include <string>
#include <map>
#include <mutex>

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Listener> listeners;
    int nextId = 1;
    std::FILE* file = nullptr;
    std::string filePath;
    std::size_t fileBytes = 0;
    std::size_t maxFileBytes = Log::kDefaultMaxFileBytes;
    LogLevel stderrLevel = LogLevel::Info;
    bool stderrEnabled = true;
    bool inListener = false;
};

// Built on first use, so code that logs while other static objects are being constructed finds it
// ready.
LogState& State() {
    static LogState state;
    return state;
}

// Keeps the file's last part as the previous file and starts an empty one (the state's mutex is held).
void RotateLogFile(LogState& s) {
    std::fclose(s.file);
    const std::string previous = s.filePath + Log::kPreviousFileSuffix;
    std::rename(s.filePath.c_str(), previous.c_str());
    // If this fails, file is null and Write leaves the file out until SetLogFile opens one again.
    s.file = std::fopen(s.filePath.c_str(), "a");
    s.fileBytes = 0;
}

void AppendToLogFile(LogState& s, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), s.file);
    // Flushed after every line, so what was logged has left the process's buffer if it then
    // crashes.
    std::fflush(s.file);
    s.fileBytes += text.size();
    // Checked after the write, so a line is never split between two files, but the file may pass
    // the limit by part of its last line: with a limit of 100, 90 bytes plus a line of 20 makes
    // 110 and then rotates.
    if (s.fileBytes >= s.maxFileBytes)
        RotateLogFile(s);
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Exception:
            return "exception";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view message, std::string_view trace) {
    LogState& s = State();
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // Levels compare in the order they are declared, from Info up to Exception. The trace is
        // not printed here; it goes to the file and the listeners.
        if (s.stderrEnabled && level >= s.stderrLevel) {
            fmt::print(stderr, "[{}] {}\n", LevelName(level), message);
        }
        if (s.file) {
            std::string text = fmt::format("[{}] {}\n", LevelName(level), message);
            if (!trace.empty())
                text += fmt::format("{}\n", trace);
            AppendToLogFile(s, text);
        }
        // A listener that logs must not recurse into the listeners.
        if (s.inListener)
            return;
        // A copy, since the listeners run without the lock: the mutex is not recursive, and a
        // listener may itself log, add or remove listeners. Such changes show from the next
        // delivery on.
        listeners = s.listeners;
        s.inListener = true;
    }
    std::string msg(message);
    std::string tr(trace);
    for (auto& [id, listener] : listeners) {
        listener(msg, tr, level);
    }
    std::lock_guard lock(s.mutex);
    s.inListener = false;
}

void Log::Exception(const std::exception& e, std::string_view trace) {
    Write(LogLevel::Exception, e.what(), trace);
}

void Log::Exception(std::string_view message, std::string_view trace) {
    Write(LogLevel::Exception, message, trace);
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids only go up, so an old id cannot remove a listener added later.
    int id = s.nextId++;
    s.listeners[id] = std::move(listener);
    return id;
}

void Log::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

void Log::SetLogFile(const std::string& path, std::size_t maxBytes) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    s.filePath = path;
    s.maxFileBytes = maxBytes;
    s.fileBytes = 0;
    if (path.empty())
        return;
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file)
        return;
    // An existing file is continued, so its present size counts towards the limit; one that is
    // already full is rotated before the first new line.
    std::fseek(s.file, 0, SEEK_END);
    const long size = std::ftell(s.file);
    s.fileBytes = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (s.fileBytes >= s.maxFileBytes)
        RotateLogFile(s);
}

void Log::SetStderrLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().stderrLevel = level;
}

void Log::SetStderrEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().stderrEnabled = enabled;
}

LogCapture::LogCapture() {
    // The listener holds this object's address, so the destructor has to unregister it and the
    // object must not be copied.
    id_ = Log::AddListener([this](const std::string& message, const std::string&, LogLevel level) {
        lines_.push_back({level, message});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveListener(id_);
}

bool LogCapture::Contains(std::string_view text) const {
    for (const Line& l : lines_) {
        // A plain, case-sensitive substring search; an empty text matches as soon as one line was
        // captured.
        if (l.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const Line& l : lines_) {
        if (l.level == level && l.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::size_t n = 0;
    for (const Line& l : lines_)
        n += l.level == level ? 1 : 0;
    return n;
}
