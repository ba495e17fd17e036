#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One asynchronous text load. A worker thread fills it; the main thread polls IsDone() each frame and then
// reads Result(). Result() is none while loading and when the resource was missing.
class ResourceRequest {
public:
    explicit ResourceRequest(std::string path) : path_(std::move(path)) {}
    ResourceRequest(const ResourceRequest&) = delete;
    ResourceRequest& operator=(const ResourceRequest&) = delete;

    const std::string& path() const { return path_; }
    // True once loaded or failed. The first call that sees a failure logs it, so the log line comes from the
    // polling thread and not from the worker.
    bool IsDone() const;
    // None until IsDone().
    const std::optional<std::string>& Result() const;
    // Blocks until the worker has finished this request (for tools and tests; the game polls).
    void Wait() const;

    // Called once by the worker. alreadyLogged: a failure that was logged when the request was made.
    void Complete(std::optional<std::string> result, bool alreadyLogged = false);

private:
    std::string path_;
    std::optional<std::string> result_;
    std::atomic<bool> done_{false};
    mutable bool reported_ = false;
};

// Named resources under the assets folder. A path such as "LevelTables/Default" names the file
// <root>/LevelTables/Default.json (or .txt, or the exact file name). Paths that leave the root ("..",
// absolute paths) are refused with a logged error. A missing resource is a logged none, never a crash.
class Resources {
public:
    // The assets folder; STROKEBLADE_ASSETS_DIR until set (tests, --assets DIR).
    static void SetRoot(std::string root);
    static std::string Root();

    // The text of the resource, or none (logged "Resource not found: <path>").
    static std::optional<std::string> LoadText(std::string_view path);
    // The same, but a missing resource is not logged (for callers that log it their own way).
    static std::optional<std::string> TryLoadText(std::string_view path);
    static bool Exists(std::string_view path);
    // The file a resource path resolves to (<path>.json, <path>.txt, then the exact name), or none when it is
    // missing or refused.
    static std::optional<std::string> FullPath(std::string_view path);
    // The same with other endings tried in order; "" stands for the exact name ({".wav", ".ogg", ""}).
    static std::optional<std::string> FullPath(std::string_view path,
                                               std::initializer_list<std::string_view> extensions);

    // Starts loading on the worker thread; poll the request from the main thread.
    static std::shared_ptr<ResourceRequest> LoadTextAsync(std::string_view path);

    // Whether path stays inside the root: relative, no "..", no NUL.
    static bool IsSafePath(std::string_view path);
};
