/*
 * Every line passes through the held queue, even when nothing has failed: Append queues it,
 * WriteHeld works from the front, and WriteLine opens the file when needed and writes one line.
 * This keeps the lines in order across failures, and WriteHeld removes a line only once it is
 * wholly written.
 */
#include "platform/LineAppender.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Log.h"

LineAppender::LineAppender(std::string path, std::string who) : path_(std::move(path)), who_(std::move(who)) {}

LineAppender::~LineAppender() {
    Close();
}

void LineAppender::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    // A negative descriptor makes a second Close harmless and tells WriteLine to open the path
    // again.
    fd_ = -1;
}

bool LineAppender::Append(std::string line) {
    line.push_back('\n');
    held_.push_back(std::move(line));
    if (held_.size() > kMaxHeldLines) {
        held_.pop_front();
        ++dropped_;
    }
    // Taken before WriteHeld empties the queue; it includes the line just added.
    const std::size_t waiting = held_.size();
    if (WriteHeld()) {
        if (failing_) {
            failing_ = false;
            Log::Infof("{}: appending to {} works again; {} held line(s) written{}", who_, path_, waiting,
                       dropped_ ? fmt::format(", {} older one(s) were dropped", dropped_) : "");
            dropped_ = 0;
        }
        return true;
    }
    if (!failing_) {
        failing_ = true;
        Log::Errorf("{}: cannot append to {} ({}); lines are held and written with the next one", who_, path_,
                    std::strerror(errno));
    }
    return false;
}

bool LineAppender::WriteHeld() {
    while (!held_.empty()) {
        if (!WriteLine(held_.front()))
            return false;
        held_.pop_front();
    }
    return true;
}

bool LineAppender::WriteLine(const std::string& line) {
    if (fd_ < 0) {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return false;
    }
    // Where to cut back to if only part of the line gets in. It is -1 for a file that cannot seek,
    // and then no cut is tried.
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    std::string_view rest(line);
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved because the cut and the close below may change errno, which Append reports. A
            // write of zero bytes sets no errno, so ENOSPC stands in.
            const int e = n < 0 ? errno : ENOSPC;
            // Half a line would spoil the file for whoever reads it line by line.
            if (rest.size() != line.size() && before >= 0) {
                const int cut = ::ftruncate(fd_, before);
                (void)cut;  // a device keeps what it got; nothing more can be done about it
            }
            // The next attempt opens the path afresh: the file may have been replaced meanwhile.
            Close();
            errno = e;
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
