#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Replaces the file at path with data so that a reader (or the next start after a crash) sees either the old
// file or the new one, never a mix: the data goes to a temporary file in the same folder, is flushed and
// synced, then renamed over path. On failure returns false, leaves the old file as it was, removes the
// temporary file and, when error is given, says what failed.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// What reading a file found. Only a regular file is read: a folder, fifo, socket or device in its place is
// Unreadable (opening it never waits for a writer), as is one the process may not open.
enum class FileReadStatus { Read, Missing, Unreadable, TooLarge };

struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    std::string text;   // the whole file when Read
    std::string error;  // what was wrong otherwise ("permission denied", "is a fifo", ...)
};

// Most that ReadFile reads unless told otherwise.
constexpr std::size_t kMaxReadBytes = 64u << 20;

// Reads the regular file at path whole, or says why not; a file of more than maxBytes is TooLarge and not
// read past that.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes);

// The whole file, or none when it is missing, not a regular file, larger than maxBytes or cannot be read.
std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes);

// Removes the temporary files that WriteFileAtomic(path) left behind when a process ended between creating
// and renaming one ("<path>.tmp.<pid>.<n>"). With allStale every such file goes (the caller knows that no
// writer of path is running: it holds the folder's lock); otherwise only those of processes that are no
// longer running. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& path, bool allStale);

// The steps of WriteFileAtomic, in order. PartWritten comes after half of the data is in the temporary file
// (a failure there is a full disk); FolderSynced after the rename is durable.
enum class AtomicWriteStep { Create, Write, PartWritten, Sync, Close, Rename, FolderSynced };

// Test seam for crash-safety tests: called before each step with the path being replaced; returning false
// makes that step fail as an I/O error would (a full disk at PartWritten). A test simulates a crash by ending
// the process from the hook. Process-wide; an empty hook (the default) turns it off.
using AtomicWriteFaultHook = std::function<bool(AtomicWriteStep step, const std::string& path)>;
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook);
