#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Log.h"

// Helpers shared by the fuzz targets: a quiet log and a check that turns a broken promise of a loader into a
// crash the fuzzer reports.
namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Loaders log every rejected input; writing them all to stderr would slow the run to a crawl.
inline void QuietLog() {
    Log::SetStderrEnabled(false);
}

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void Check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok)
        Fail(what, detail);
}

// A loader that refuses its input must say why.
inline void CheckRefusal(const std::string& error) {
    Check(!error.empty(), "refused input without an error message");
}

}  // namespace fuzz
