/*
 * Replaces files in one step, reads regular files up to a size limit and clears away leftover
 * temporary files. The writer and the cleaner are tied by the temporary name: TemporaryPathFor
 * builds it and TemporaryFilePid takes it apart, so a change to one needs the same change in the
 * other. WriteFileAtomic asks the fault hook before its real system calls, and the order write,
 * sync, close, rename is what keeps the old file whole until the new one is complete. The hook is
 * the state shared across the process, guarded by a mutex.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

// Returns a copy, so the hook runs without the mutex held and may itself call
// SetAtomicWriteFaultHook. One write keeps the same hook from start to end even if another is set
// meanwhile.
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

// The pid separates processes and the atomic counter separates writes within one, so concurrent
// writers of the same path do not share a temporary file. Keeping the path as prefix puts it in
// the target's folder, where rename can replace the target without crossing file systems.
std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// Reads errno, so it must run before any clean-up call that could change it; callers therefore
// report first, then close and unlink. Returns false so that a caller can return its result
// directly.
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
        // write may accept fewer bytes than asked; dropping those it took makes the next round
        // continue after them.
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
    // A bare file name has no parent path, so the current folder is synced instead.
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
    // O_EXCL refuses a name that already exists rather than writing into another writer's or a
    // leftover file.
    int fd = Allowed(hook, AtomicWriteStep::Create, path)
                 ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
                 : -1;
    if (fd < 0)
        return Fail(error, "cannot create " + temp);
    // Split only to give the hook a point in mid-file: 5 bytes go out as 2 and then 3. With empty
    // data both halves write nothing and the result is an empty file.
    const std::size_t half = data.size() / 2;
    const bool written = Allowed(hook, AtomicWriteStep::Write, path) && WriteAll(fd, data.substr(0, half)) &&
                         Allowed(hook, AtomicWriteStep::PartWritten, path) && WriteAll(fd, data.substr(half));
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on incomplete contents.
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
    // The descriptor is not closed again after a failed close, since its number may already be
    // released and reused by another thread.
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

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a fifo";
    if (S_ISSOCK(mode))
        return "is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    return "is not a regular file";
}

FileRead Refused(FileReadStatus status, std::string error) {
    FileRead r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

// "<name>.tmp.<pid>.<n>" of the file called name: the pid, or 0 when entry is not one of them.
long TemporaryFilePid(const std::string& entry, const std::string& name) {
    const std::string prefix = name + ".tmp.";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string rest = entry.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size())
        return 0;
    if (rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos)
        return 0;
    // At most nine digits are converted, so stol cannot overflow; a longer number counts as no
    // match and its file stays.
    return dot > 9 ? 0 : std::stol(rest.substr(0, dot));
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means that it does but
// may not be signalled by this one. The pid must be positive, because kill gives 0 and negative
// numbers a meaning for process groups.
bool ProcessRunning(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    // Non-blocking, so a fifo opens at once instead of waiting for a writer; fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is saved before anything else can overwrite it, here and in the failure branches
        // below that close the descriptor first.
        const int e = errno;
        return Refused(e == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable, std::strerror(e));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return Refused(FileReadStatus::Unreadable, std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refused(FileReadStatus::Unreadable, KindOf(st.st_mode));
    }
    FileRead r;
    r.status = FileReadStatus::Read;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return Refused(FileReadStatus::Unreadable, std::strerror(e));
        }
        if (n == 0)
            break;
        // Checked against the bytes really read, not the size fstat gave, so a file growing
        // meanwhile is still held to the limit. Exactly maxBytes is accepted; one byte more is
        // refused and the text so far dropped.
        if (r.text.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return Refused(FileReadStatus::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
        }
        r.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return r;
}

std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) {
    FileRead r = ReadRegularFile(path, maxBytes);
    if (r.status != FileReadStatus::Read)
        return std::nullopt;
    return std::move(r.text);
}

int RemoveStaleTemporaryFiles(const std::string& path, bool allStale) {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    int removed = 0;
    // A folder that cannot be opened sets ec at once and gives 0; an error while advancing ends
    // the scan with the count so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const long pid = TemporaryFilePid(it->path().filename().string(), name);
        std::error_code typeError;
        // The pid test comes first, so ProcessRunning sees only positive numbers. Unless allStale
        // is set, this process's own temporary files are kept too, since its pid is running.
        if (pid <= 0 || !it->is_regular_file(typeError) || (!allStale && ProcessRunning(pid)))
            continue;
        std::error_code removeError;
        // remove returns false without an error when the file has already gone, so only files
        // deleted by this call are counted.
        if (std::filesystem::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}
