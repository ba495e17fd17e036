/*
 * Queues whole-file writes, the front item being the one now running on a background worker.
 * SaveAsync starts a write only when the queue was empty; from then on CompleteFront starts each
 * next one, so the caller's regular Poll is what moves the queue along.
 */
#include "services/FileWriter.h"

#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Background.h"
#include "platform/Log.h"

namespace Oxnar {

namespace {

// Returns the failure instead of throwing it, so Poll can pass it to the callback and carry on.
std::optional<std::runtime_error> WriteItem(std::string path, std::vector<std::uint8_t> bytes) {
    std::string error;
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (WriteFileAtomic(path, data, &error))
        return std::nullopt;
    return std::runtime_error("FileWriter: cannot write " + path + ": " + error);
}

}  // namespace

FileWriter::~FileWriter() {
    WaitAll();
}

void FileWriter::SaveAsync(const std::string& path, const std::string& text, Callback onComplete) {
    SaveAsync(path, std::vector<std::uint8_t>(text.begin(), text.end()), std::move(onComplete));
}

void FileWriter::SaveAsync(const std::string& path, std::vector<std::uint8_t> bytes, Callback onComplete) {
    queue_.push_back(Item{path, std::move(bytes), std::move(onComplete)});
    if (queue_.size() == 1)
        StartFront();
}

void FileWriter::StartFront() {
    Item& item = queue_.front();
    running_ = Background::Run(WriteItem, item.path, std::move(item.bytes));
}

void FileWriter::Poll() {
    if (!running_.valid() || running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // get() empties running_, so valid() is false again unless CompleteFront starts another write.
    CompleteFront(running_.get());
}

void FileWriter::WaitAll() {
    // Poll both starts the next write and runs callbacks, so this also waits for writes that those
    // callbacks queue.
    while (running_.valid()) {
        running_.wait();
        Poll();
    }
}

void FileWriter::CompleteFront(std::optional<std::runtime_error> error) {
    Callback callback = std::move(queue_.front().onComplete);
    queue_.pop_front();
    // The next write starts before the callback, which may itself queue a write.
    if (!queue_.empty())
        StartFront();
    if (!callback)
        return;
    try {
        callback(error ? &*error : nullptr);
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

}  // namespace Oxnar
