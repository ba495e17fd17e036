/*
 * Turns resource names into files under a settable root folder and reads their text, either at
 * once or on one background thread. Lookups check the path first, then try a list of endings and
 * take the first regular file. An asynchronous load shares a request object with the worker, which
 * stores the result and then raises an atomic flag; the polling thread reads the result only after
 * seeing that flag. The common read helper does not log, so reporting a missing file is left to
 * its callers.
 */
#include "platform/Resources.h"

#include <filesystem>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/JobWorker.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

#ifndef STROKEBLADE_ASSETS_DIR
// A relative folder, so this default depends on the working directory.
#define STROKEBLADE_ASSETS_DIR "assets"
#endif

struct RootState {
    std::mutex mutex;
    std::string root = STROKEBLADE_ASSETS_DIR;
};

RootState& RootHolder() {
    static RootState state;
    return state;
}

// A folder does not count, which matters for the empty ending: a path naming a directory finds
// nothing.
bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The file path resolves to under root, without checking the path or logging.
std::optional<std::string> Resolve(const std::string& root, std::string_view path,
                                   std::initializer_list<std::string_view> extensions) {
    const std::string base = root + "/" + std::string(path);
    for (std::string_view ext : extensions) {
        std::string candidate = base + std::string(ext);
        if (IsRegularFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

// Text resources: "<path>.json", then "<path>.txt", then the exact file name.
std::optional<std::string> ResolveText(const std::string& root, std::string_view path) {
    // The endings are added even when the path has one: "a.json" tries "a.json.json", "a.json.txt"
    // and then "a.json".
    return Resolve(root, path, {".json", ".txt", ""});
}

bool CheckPath(std::string_view path) {
    if (Resources::IsSafePath(path))
        return true;
    Log::Errorf("Resource path refused (it leaves the assets folder): {}", path);
    return false;
}

void LogMissing(std::string_view path) {
    Log::Errorf("Resource not found: {}", path);
}

// Reads a resource whose path was already checked; logs nothing (the worker calls it too).
std::optional<std::string> ReadResource(const std::string& root, std::string_view path) {
    std::optional<std::string> file = ResolveText(root, path);
    return file ? ReadFile(*file) : std::nullopt;
}

// logMissing covers only files that are not found or not read; a refused path is logged in either
// case.
std::optional<std::string> LoadFrom(const std::string& root, std::string_view path, bool logMissing) {
    if (!CheckPath(path))
        return std::nullopt;
    std::optional<std::string> text = ReadResource(root, path);
    if (!text && logMissing)
        LogMissing(path);
    return text;
}

// Text loads run on one background thread, in the order they were made.
JobWorker& Worker() {
    static JobWorker worker;
    return worker;
}

}  // namespace

bool ResourceRequest::IsDone() const {
    // The acquire load pairs with the release store in Complete, making result_ and reported_
    // visible here. reported_ itself is not atomic, so one thread should do the polling.
    if (!done_.load(std::memory_order_acquire))
        return false;
    if (!result_ && !reported_) {
        reported_ = true;
        LogMissing(path_);
    }
    return true;
}

const std::optional<std::string>& ResourceRequest::Result() const {
    // A static empty value gives the returned reference something lasting to point to while the
    // worker may still be writing result_.
    static const std::optional<std::string> pending;
    return IsDone() ? result_ : pending;
}

void ResourceRequest::Wait() const {
    done_.wait(false, std::memory_order_acquire);
}

void ResourceRequest::Complete(std::optional<std::string> result, bool alreadyLogged) {
    // Both fields must be set before done_, since a reader may use them as soon as it sees the
    // flag.
    result_ = std::move(result);
    reported_ = alreadyLogged;
    done_.store(true, std::memory_order_release);
    done_.notify_all();
}

void Resources::SetRoot(std::string root) {
    std::lock_guard lock(RootHolder().mutex);
    RootHolder().root = std::move(root);
}

std::string Resources::Root() {
    std::lock_guard lock(RootHolder().mutex);
    // Returns a copy made under the lock, so a later SetRoot cannot change a string in use.
    return RootHolder().root;
}

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return false;
    // Whole components are compared: "a/../b" is refused, while "a..b" passes.
    for (const fs::path& part : fs::path(path)) {
        if (part == "..")
            return false;
    }
    return true;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    return LoadFrom(Root(), path, true);
}

std::optional<std::string> Resources::TryLoadText(std::string_view path) {
    return LoadFrom(Root(), path, false);
}

bool Resources::Exists(std::string_view path) {
    return FullPath(path).has_value();
}

std::optional<std::string> Resources::FullPath(std::string_view path) {
    if (!CheckPath(path))
        return std::nullopt;
    return ResolveText(Root(), path);
}

std::optional<std::string> Resources::FullPath(std::string_view path,
                                               std::initializer_list<std::string_view> extensions) {
    if (!CheckPath(path))
        return std::nullopt;
    return Resolve(Root(), path, extensions);
}

std::shared_ptr<ResourceRequest> Resources::LoadTextAsync(std::string_view path) {
    auto request = std::make_shared<ResourceRequest>(std::string(path));
    if (!CheckPath(path)) {
        // Marked as already logged, so IsDone does not add a "not found" line for a refused path.
        request->Complete(std::nullopt, true);
        return request;
    }
    // The root is copied now, so a later SetRoot does not affect queued loads, and the captured
    // pointer keeps the request alive if the caller drops it.
    Worker().Enqueue([request, root = Root()] { request->Complete(ReadResource(root, request->path())); });
    return request;
}
