// The game's own options: values, defaults and the one-line errors of bad ones.
#include <gtest/gtest.h>

#include "game/CommandLine.h"

namespace {

TEST(GameCommandLine, OptionsAreReadAndTheSeedIsKnownToBeGivenOrNot) {
    std::string error;
    std::optional<CommandLine> c = CommandLine::Parse(
        {"--headless", "--levels", "3", "--window", "720x1280", "--data-dir", "d", "--stroke", "chest"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_TRUE(c->headless);
    EXPECT_EQ(c->levels, 3);
    EXPECT_EQ(c->width, 720);
    EXPECT_EQ(c->height, 1280);
    EXPECT_EQ(c->dataDir, "d");
    EXPECT_EQ(c->stroke, "chest");
    // The flag is needed because the value alone cannot tell a missing seed from --seed 0, which
    // is a valid choice.
    EXPECT_FALSE(c->seedGiven);
    c = CommandLine::Parse({"--seed", "0"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_TRUE(c->seedGiven);
    EXPECT_EQ(c->seed, 0u);
}

TEST(GameCommandLine, BadOptionsGetOneLineSayingWhat) {
    // 4294967296 is one past the largest unsigned 32-bit value and must be refused, not wrapped to
    // 0. "5x5" has the right form but lies below the minimum of 64. An empty string counts as a
    // value that was given, so it gets a different message from an option with nothing after it.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--frames", "lots"}, "--frames takes a whole number, not 'lots'"},
        {{"--seed", "4294967296"}, "--seed takes a whole number, not '4294967296'"},
        {{"--window", "5x5"}, "--window takes WIDTHxHEIGHT (64 to 8192 each), not '5x5'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--replay"}, "--replay needs a value"},
        {{"--data-dir", ""}, "--data-dir takes a folder, not an empty string"},
        {{"--assets", ""}, "--assets takes a folder, not an empty string"},
        {{"--headless", "--screenshot", "f.png"},
         "--screenshot writes a rendered frame, which --headless does not draw"},
    };
    for (const auto& [args, expected] : cases) {
        std::string error;
        EXPECT_FALSE(CommandLine::Parse(args, error)) << expected;
        // The whole message is compared, so any change of wording in the parser has to be made
        // here too.
        EXPECT_EQ(error, expected);
    }
}

}  // namespace
