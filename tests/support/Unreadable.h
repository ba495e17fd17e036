#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

// Files without read permission are read anyway by root, whom the tests may run as. While this object lives,
// this thread checks file permissions as the unprivileged user "nobody" when the process is root, so a file
// without read permission cannot be read by it; for other users nothing changes. Folders the thread must enter
// need the usual world permissions (temporary folders have them).
class UnreadableForThisThread {
public:
    UnreadableForThisThread() {
        if (::geteuid() == 0) {
            ::setfsuid(kNobody);
            switched_ = true;
        }
    }
    ~UnreadableForThisThread() {
        if (switched_)
            ::setfsuid(0);
    }
    UnreadableForThisThread(const UnreadableForThisThread&) = delete;
    UnreadableForThisThread& operator=(const UnreadableForThisThread&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool switched_ = false;
};
