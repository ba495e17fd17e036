#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include "platform/web/BrowserPage.h"
#endif

namespace {

struct FaultHook {
    std::mutex mutex;
    AtomicWriteFaultHook hook;
};

FaultHook& Hook() {
    static FaultHook hook;
    return hook;
}

AtomicWriteFaultHook CurrentHook() {
    std::lock_guard lock(Hook().mutex);
    return Hook().hook;
}

// Whether step may go ahead; an injected failure sets errno as the real failure would.
bool Allowed(const AtomicWriteFaultHook& hook, AtomicWriteStep step, const std::string& path) {
    if (!hook || hook(step, path))
        return true;
    errno = step == AtomicWriteStep::PartWritten ? ENOSPC : EIO;
    return false;
}

std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

bool Fail(std::string* error, const std::string& what) {
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced is not an error for the caller.
void SyncFolderOf(const std::string& path) {
#if defined(__EMSCRIPTEN__)
    // In the browser the durable copy is IndexedDB: the saves folder is pushed there after every write.
    (void)path;
    BrowserPage::SyncStorage();
    return;
#endif
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error) {
    const std::string temp = TemporaryPathFor(path);
    const AtomicWriteFaultHook hook = CurrentHook();
    int fd = Allowed(hook, AtomicWriteStep::Create, path)
                 ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
                 : -1;
    if (fd < 0)
        return Fail(error, "cannot create " + temp);
    const std::size_t half = data.size() / 2;
    const bool written = Allowed(hook, AtomicWriteStep::Write, path) && WriteAll(fd, data.substr(0, half)) &&
                         Allowed(hook, AtomicWriteStep::PartWritten, path) && WriteAll(fd, data.substr(half));
    if (!written || !Allowed(hook, AtomicWriteStep::Sync, path) || ::fsync(fd) != 0) {
        Fail(error, "cannot write " + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (!Allowed(hook, AtomicWriteStep::Close, path)) {
        Fail(error, "cannot close " + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        Fail(error, "cannot close " + temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (!Allowed(hook, AtomicWriteStep::Rename, path) || ::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(error, "cannot replace " + path);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(path);
    // A crash here finds the new file; a failure cannot undo the rename, so it is not one.
    Allowed(hook, AtomicWriteStep::FolderSynced, path);
    return true;
}

void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    std::lock_guard lock(Hook().mutex);
    Hook().hook = std::move(hook);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return text;
}
