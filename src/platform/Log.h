#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

// The platform log: four levels, listeners, stderr and an optional log file.
enum class LogLevel { Info, Warning, Error, Exception };

class Log {
public:
    // message, stack trace (may be empty), level.
    using Listener =
        std::function<void(const std::string& message, const std::string& trace, LogLevel level)>;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    // An exception that reached the log; trace is what is known of where it came from.
    static void Exception(const std::exception& e, std::string_view trace = {});
    static void Exception(std::string_view message, std::string_view trace = {});

    template <typename... Args>
    static void Infof(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warningf(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Errorf(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }

    static void Write(LogLevel level, std::string_view message, std::string_view trace = {});

    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // A log file that reaches this size is renamed to "<path>.1" (replacing the one before) and begun anew,
    // so the log keeps its last lines and never grows for ever.
    static constexpr std::size_t kDefaultMaxFileBytes = 1u << 20;
    static constexpr const char* kPreviousFileSuffix = ".1";
    // Also append every line to this file ("" closes it), rotated at maxBytes.
    static void SetLogFile(const std::string& path, std::size_t maxBytes = kDefaultMaxFileBytes);
    // Lines below this level are not written to stderr (listeners and the file still get them).
    static void SetStderrLevel(LogLevel level);
    static void SetStderrEnabled(bool enabled);

    static const char* LevelName(LogLevel level);
};

// Collects log lines while alive; for tests that check what was logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string message;
    };
    const std::vector<Line>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    int id_;
    std::vector<Line> lines_;
};
