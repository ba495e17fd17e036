#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"

namespace fuzz {

// A folder of this fuzzing process, on tmpfs when there is one (the loaders sync what they write), removed
// when the process ends.
class TempDir {
public:
    TempDir() {
        std::error_code ec;
        const bool shm = std::filesystem::is_directory("/dev/shm", ec);
        std::string pattern =
            (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
            "/strokeblade-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& str() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Empties the folder, keeping it.
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    void Write(const std::string& name, std::string_view data) const {
        if (!WriteFileAtomic(File(name), data))
            std::abort();
    }

private:
    std::string path_;
};

}  // namespace fuzz
