/*
 * Holds the folder lock through an open descriptor: fd_ is 0 or more only while the lock is held,
 * and closing it gives the lock up.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The source is left with -1, so its destructor cannot close the descriptor that now belongs here.
FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::None)),
      error_(std::move(other.error_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::None);
        error_ = std::move(other.error_);
    }
    return *this;
}

FolderLock::State FolderLock::TryLock(const std::string& folder) {
    Release();
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        state_ = State::Unsupported;
        return state_;
    }
    int rc;
    // A signal can interrupt the call, which says nothing about the lock, so it is tried again.
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Held;
        return state_;
    }
    // Saved first, because later library calls may change errno.
    const int e = errno;
    error_ = std::strerror(e);
    state_ = e == EWOULDBLOCK ? State::InUse : State::Unsupported;
    ::close(fd_);
    fd_ = -1;
    return state_;
}

void FolderLock::Release() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the descriptor releases the lock
    fd_ = -1;
    state_ = State::None;
    error_.clear();
}
