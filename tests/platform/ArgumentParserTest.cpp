// The command-line parser the game and its tools declare their options to.
#include "platform/ArgumentParser.h"

#include <gtest/gtest.h>

namespace {

struct Options {
    bool verbose = false;
    int count = 1;
    unsigned seed = 0;
    float speed = 1.0f;
    std::string folder;
    std::vector<std::string> levels;
};

// The parser writes through references to the fields of o, so o must outlive the returned parser.
// Numeric ranges include their ends: 4294967295, the top of the --seed range and the largest
// 32-bit unsigned value, is accepted, while 101 is refused for a --count range of 1 to 100.
ArgumentParser ParserFor(Options& o) {
    ArgumentParser p;
    p.Flag({"--verbose", "-v"}, o.verbose)
        .Integer({"--count"}, 1, 100, o.count)
        .Integer({"--seed"}, 0, 4294967295LL, o.seed)
        .Number({"--speed"}, 0.0, 100.0, o.speed, "a speed in u/s")
        .Text({"--folder"}, "a folder", o.folder)
        .Texts({"--level"}, "a level name", o.levels);
    return p;
}

TEST(ArgumentParser, ReadsEachDeclaredOptionAndTheLastOneWins) {
    Options o;
    ArgumentParser p = ParserFor(o);
    // A repeated single option overwrites, so --count goes from 3 to 7, while a repeated --level
    // appends. The --count after --folder is consumed as that option's value and so does not start
    // a third count.
    ASSERT_TRUE(p.Parse({"-v", "--count", "3", "--count", "7", "--seed", "4294967295", "--speed", "2.5",
                         "--folder", "--count", "--level", "a", "--level", "b"}))
        << p.problem().Message();
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.count, 7);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_FLOAT_EQ(o.speed, 2.5f);
    EXPECT_EQ(o.folder, "--count") << "a value is the next argument, whatever it looks like";
    EXPECT_EQ(o.levels, (std::vector<std::string>{"a", "b"}));
}

TEST(ArgumentParser, TheFirstProblemStopsTheParseAndIsWordedWithItsParts) {
    using Kind = ArgumentParser::Problem::Kind;
    // Each row must start with the option at fault, because the loop compares problem().option
    // with args[0].
    const struct {
        std::vector<std::string> args;
        Kind kind;
        const char* message;
    } cases[] = {
        {{"--bogus", "--count", "x"}, Kind::UnknownOption, "unknown option '--bogus'"},
        {{"--count"}, Kind::MissingValue, "--count needs a value"},
        {{"--count", "x"}, Kind::BadValue, "--count takes a whole number, not 'x'"},
        {{"--count", "101"}, Kind::BadValue, "--count takes a whole number, not '101'"},
        {{"--count", "1.5"}, Kind::BadValue, "--count takes a whole number, not '1.5'"},
        {{"--count", " 5"}, Kind::BadValue, "--count takes a whole number, not ' 5'"},
        {{"--seed", "-1"}, Kind::BadValue, "--seed takes a whole number, not '-1'"},
        {{"--speed", "inf"}, Kind::BadValue, "--speed takes a speed in u/s, not 'inf'"},
        {{"--folder", ""}, Kind::EmptyValue, "--folder takes a folder, not an empty string"},
        {{"--level", ""}, Kind::EmptyValue, "--level takes a level name, not an empty string"},
    };
    for (const auto& c : cases) {
        // A new record and parser for each row keep values and problems from carrying over to the
        // next one.
        Options o;
        ArgumentParser p = ParserFor(o);
        EXPECT_FALSE(p.Parse(c.args));
        EXPECT_EQ(p.problem().kind, c.kind) << c.message;
        EXPECT_EQ(p.problem().Message(), c.message);
        EXPECT_EQ(p.problem().option, c.args[0]);
        // The count also stays at its default of 1 when its own value is refused: 101 is neither
        // stored nor clamped to 100.
        EXPECT_EQ(o.count, 1) << "nothing after the problem is read: " << c.message;
    }
}

}  // namespace
