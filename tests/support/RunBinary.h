#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// Runs a command line through the shell and collects its exit code and its output (stdout and stderr).
struct BinaryRun {
    int exitCode = -1;
    std::string output;
};

inline BinaryRun RunBinary(const std::string& commandLine) {
    BinaryRun r;
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
