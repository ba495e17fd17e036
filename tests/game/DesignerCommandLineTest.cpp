// The designer tools' options on the game's command line.
#include <gtest/gtest.h>

#include "game/CommandLine.h"

namespace {

std::optional<CommandLine> Parse(std::vector<std::string> args, std::string& error) {
    return CommandLine::Parse(args, error);
}

// Each call to Parse returns a new CommandLine, so the second half also checks defaults: "Hard"
// from the first command line must not linger, and a --table left out gives "Default".
TEST(DesignerCommandLine, EditAndNewLevelOptionsAreRead) {
    std::string error;
    std::optional<CommandLine> c =
        Parse({"--edit-level", "Level03", "--table", "Hard", "--pointer", "p.json"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->editLevel, "Level03");
    EXPECT_EQ(c->table, "Hard");
    EXPECT_EQ(c->pointerScriptPath, "p.json");

    c = Parse({"--new-level", "Level15", "--from", "Level03"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->newLevel, "Level15");
    EXPECT_EQ(c->fromLevel, "Level03");
    EXPECT_EQ(c->table, "Default");
}

TEST(DesignerCommandLine, IncompleteOrConflictingOptionsAreRefused) {
    // The expected texts are fragments looked up inside the error, so rewording around them is
    // free. In the last case the option stands at the end of the list, with nothing after it to
    // take as its value.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--new-level", "Level15"}, "--new-level needs --from"},
        {{"--new-level", "A", "--from", "B", "--edit-level", "C"}, "cannot be used together"},
        {{"--edit-level"}, "--edit-level needs a value"},
    };
    for (const auto& [args, expected] : cases) {
        std::string error;
        EXPECT_FALSE(Parse(args, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST(DesignerCommandLine, AnEditorScriptEndsAScreenshotRunItself) {
    std::string error;
    std::optional<CommandLine> c =
        Parse({"--edit-level", "L", "--pointer", "p.json", "--screenshot", "s.png"}, error);
    ASSERT_TRUE(c) << error;
    // With --edit-level and --pointer the frame count stays -1, so the 60 frames that a plain
    // --screenshot brings must not be filled in here.
    EXPECT_EQ(c->frames, -1);
    c = Parse({"--screenshot", "s.png"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->frames, 60);
}

}  // namespace
