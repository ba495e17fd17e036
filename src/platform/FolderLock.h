#pragma once

#include <string>

// An advisory lock (flock) on a folder, held while the object lives: one process at a time writes the
// folder's saved files. The descriptor is not inherited by programs the game starts.
class FolderLock {
public:
    enum class State {
        None,         // no lock tried yet, or released
        Held,         // this object holds the lock
        InUse,        // another process (or another lock object) holds it
        Unsupported,  // the folder cannot be locked (its file system has no locks, or it cannot be opened)
    };

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting; releases a lock this object held before.
    State TryLock(const std::string& folder);
    void Release();

    State state() const { return state_; }
    // Why the lock is not held (InUse, Unsupported), for the log.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::None;
    std::string error_;
};
