#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Oxnar {

// Writes whole files off the main thread, one at a time and in the order asked. Each write replaces its file
// atomically (temporary file, flush, rename), so a crash leaves the old file or the new one. Completions are
// handed back on the main thread by Poll, which the owner calls once per rendered frame; onComplete gets none
// on success or the failure, and a failure does not hold up the writes behind it.
class FileWriter {
public:
    using Callback = std::function<void(const std::exception* error)>;

    struct Item {
        std::string path;
        std::vector<std::uint8_t> bytes;
        Callback onComplete;
    };

    FileWriter() = default;
    // Finishes every queued write (their callbacks run here) so nothing asked for is lost at shutdown.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void SaveAsync(const std::string& path, const std::string& text, Callback onComplete);
    void SaveAsync(const std::string& path, std::vector<std::uint8_t> bytes, Callback onComplete);

    // Main thread: completes the running write if it has finished and starts the next one.
    void Poll();
    // Blocks until every queued write has completed (tools, tests and shutdown).
    void WaitAll();
    // Writes queued or running.
    std::size_t Pending() const { return queue_.size(); }

private:
    void StartFront();
    void CompleteFront(std::optional<std::runtime_error> error);

    std::deque<Item> queue_;
    std::future<std::optional<std::runtime_error>> running_;
};

}  // namespace Oxnar
