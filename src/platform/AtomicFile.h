#pragma once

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
