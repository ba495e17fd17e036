// The tools' command lines: a value that does not fit its option ends the tool with its usage and exit code 2
// instead of being read as 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunBinary.h"

namespace {

std::string Tool(const char* name) {
    return (std::filesystem::path(STROKEBLADE_BINARY).parent_path() / name).string();
}

TEST(ToolCommandLine, BadValuesEndWithTheUsageAndExitCodeTwo) {
    const std::pair<std::string, const char*> cases[] = {
        {Tool("strokeblade-balance") + " --level x", "usage: strokeblade-balance"},
        {Tool("strokeblade-balance") + " --level -1", "usage: strokeblade-balance"},
        {Tool("strokeblade-balance") + " --table ''", "usage: strokeblade-balance"},
        {Tool("strokeblade-tune") + " --seed x", "usage: strokeblade-tune"},
        {Tool("strokeblade-tune") + " --random-paths many", "usage: strokeblade-tune"},
        {Tool("strokeblade-tune") + " --goal-speed fast", "usage: strokeblade-tune"},
        {Tool("strokeblade-wild") + " --strokes 0", "usage: strokeblade-wild"},
        {Tool("strokeblade-soak") + " --seed -1", "strokeblade-soak: bad value for --seed: -1"},
    };
    for (const auto& [commandLine, says] : cases) {
        BinaryRun r = RunBinary(commandLine);
        EXPECT_EQ(r.exitCode, 2) << commandLine << "\n" << r.output;
        EXPECT_NE(r.output.find(says), std::string::npos) << commandLine << "\n" << r.output;
    }
}

}  // namespace
