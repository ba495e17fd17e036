#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Replaces the file at path with data so that a reader (or the next start after a crash) sees either the old
// file or the new one, never a mix: the data goes to a temporary file in the same folder, is flushed and
// synced, then renamed over path. On failure returns false, leaves the old file as it was, removes the
// temporary file and, when error is given, says what failed.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);

// The whole file, or none when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);

// The steps of WriteFileAtomic, in order. PartWritten comes after half of the data is in the temporary file
// (a failure there is a full disk); FolderSynced after the rename is durable.
enum class AtomicWriteStep { Create, Write, PartWritten, Sync, Close, Rename, FolderSynced };

// Test seam for crash-safety tests: called before each step with the path being replaced; returning false
// makes that step fail as an I/O error would (a full disk at PartWritten). A test simulates a crash by ending
// the process from the hook. Process-wide; an empty hook (the default) turns it off.
using AtomicWriteFaultHook = std::function<bool(AtomicWriteStep step, const std::string& path)>;
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook);
