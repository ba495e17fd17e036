// The game's command-line options: the frame rate of headless runs and replays, the frame statistics.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/CommandLine.h"

namespace {

TEST(FrameRateOption, TakesFramesPerSecondForHeadlessRunsAndReplays) {
    const std::pair<std::vector<std::string>, double> cases[] = {
        {{"--headless"}, 0.0},  // the default: 60 Hz headless, a replay's own frame times
        {{"--headless", "--frame-rate", "30"}, 30.0},
        {{"--frame-rate", "240", "--headless"}, 240.0},
        {{"--headless", "--frame-rate", "59.94"}, 59.94},
        {{"--headless", "--frame-rate", "10"}, 10.0},
        {{"--headless", "--frame-rate", "1000"}, 1000.0},
        {{"--replay", "r.json", "--frame-rate", "120"}, 120.0},
    };
    for (const auto& [args, expected] : cases) {
        std::string error;
        std::optional<CommandLine> c = CommandLine::Parse(args, error);
        ASSERT_TRUE(c) << error;
        EXPECT_DOUBLE_EQ(c->frameRate, expected) << args.back();
    }
}

TEST(FrameRateOption, RefusesJunkWithOneLineNamingTheValue) {
    for (const char* junk : {"abc", "", "0", "-60", "9.5", "1000.5", "1e2", "inf", "nan", "60hz", " 60", "+60",
                             "0x3c", "60.0.0"}) {
        std::string error;
        EXPECT_FALSE(CommandLine::Parse({"--headless", "--frame-rate", junk}, error)) << junk;
        EXPECT_EQ(error, std::string("--frame-rate takes frames per second from 10 to 1000, not '") + junk + "'");
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string error;
    EXPECT_FALSE(CommandLine::Parse({"--headless", "--frame-rate"}, error));
    EXPECT_EQ(error, "--frame-rate needs a value");
    // A window's frames last as long as they take.
    EXPECT_FALSE(CommandLine::Parse({"--frame-rate", "30"}, error));
    EXPECT_EQ(error, "--frame-rate needs --headless or --replay");
}

// --stats-from counts only the frames from one on (the duel of a replay without the screens before it) and
// implies --stats.
TEST(StatsOption, StatsFromTakesAFrameAndImpliesStats) {
    std::string error;
    std::optional<CommandLine> plain = CommandLine::Parse({"--stats"}, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_TRUE(plain->stats);
    EXPECT_EQ(plain->statsFrom, 0);
    std::optional<CommandLine> from = CommandLine::Parse({"--replay", "r.json", "--stats-from", "55"}, error);
    ASSERT_TRUE(from) << error;
    EXPECT_TRUE(from->stats);
    EXPECT_EQ(from->statsFrom, 55);
    for (const char* junk : {"-1", "x", "", "5.5"})
        EXPECT_FALSE(CommandLine::Parse({"--stats-from", junk}, error)) << junk;
    EXPECT_EQ(error, "--stats-from takes a frame number from 0, not '5.5'");
}

}  // namespace
