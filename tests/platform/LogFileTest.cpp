// The log file: what reaches it and how it is kept from growing for ever.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "support/TempDir.h"

namespace {

// Points the static Log at a file in a temporary folder and checks, by size and content, what
// rotation leaves behind. Each test sets a size limit, writes lines through Log::Info and reads
// back the current file and its predecessor, whose name is the current path plus the suffix that
// Log defines. Log's settings outlive a test, so stderr output is switched off before each one and
// on again after it.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetStderrEnabled(false); }
    void TearDown() override {
        Log::SetLogFile("");
        Log::SetStderrEnabled(true);
    }
    std::string Path() const { return (dir.path() / "game.log").string(); }
    std::string Previous() const { return Path() + Log::kPreviousFileSuffix; }
    // A missing file gives file_size's error value, the largest integer, instead of an exception,
    // so the upper bounds in the tests fail on it.
    std::size_t Size(const std::string& path) const {
        std::error_code ec;
        return static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    }
    TempDir dir;
};

TEST_F(LogFileTest, AtItsSizeTheFileBecomesThePreviousOneAndOnlyOneIsKept) {
    constexpr std::size_t kMax = 1000;
    Log::SetLogFile(Path(), kMax);
    for (int i = 0; i < 100; ++i)
        Log::Info(fmt::format("line {:03} of the first run", i));
    // Every line is 31 bytes: the file never reaches the limit by more than one line.
    EXPECT_LT(Size(Path()), kMax);
    EXPECT_GT(Size(Previous()), kMax - 40);
    EXPECT_LT(Size(Previous()), kMax + 40);
    const std::string previous = ReadFile(Previous()).value_or("");
    const std::string current = ReadFile(Path()).value_or("");
    EXPECT_NE(current.find("line 099"), std::string::npos);
    EXPECT_EQ(previous.find("line 000"), std::string::npos) << "older parts are not kept";
    EXPECT_NE(previous.find("line 0"), std::string::npos);
    // A doubled suffix would mean that the previous file had itself been rotated.
    EXPECT_FALSE(std::filesystem::exists(Previous() + Log::kPreviousFileSuffix));
}

TEST_F(LogFileTest, AFileAlreadyFullAtOpenIsRotatedBeforeTheFirstLine) {
    dir.Write("game.log", std::string(500, 'x') + "\n");
    Log::SetLogFile(Path(), 400);
    Log::Info("new run");
    EXPECT_EQ(ReadFile(Path()), "[info] new run\n");
    EXPECT_EQ(Size(Previous()), 501u);

    // A smaller one is appended to.
    Log::SetLogFile(Path(), 400);
    Log::Info("next run");
    EXPECT_EQ(ReadFile(Path()), "[info] new run\n[info] next run\n");
}

}  // namespace
