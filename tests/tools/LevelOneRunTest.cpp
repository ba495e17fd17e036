// The shipped first level, played by the real binary headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Json.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

struct LevelLine {
    std::string text;
    std::string outcome;
    std::string name;
};

// The JSON line of each finished level, in order.
std::vector<LevelLine> LevelLines(const std::string& output) {
    std::vector<LevelLine> lines;
    size_t pos = 0;
    while ((pos = output.find("{\"index\"", pos)) != std::string::npos) {
        size_t end = output.find('\n', pos);
        LevelLine line;
        line.text = output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        std::string error;
        if (std::optional<Json> j = ParseJson(line.text, error); j && j->is_object()) {
            line.outcome = j->value("outcome", "");
            line.name = j->value("name", "");
        }
        lines.push_back(line);
        pos = end;
    }
    return lines;
}

// A level is decided within a minute of game time; the frame cap turns a level that never ends into a
// missing line instead of a hung test.
constexpr int kFrameCap = 60 * 60 * 2;

LevelLine PlayFirstLevel(const std::string& stroke) {
    TempDir data;
    BinaryRun r = RunBinary(std::string(STROKEBLADE_BINARY) + " --headless --levels 1 --frames " +
                            std::to_string(kFrameCap) + " --stroke " + stroke + " --data-dir " + data.str());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<LevelLine> lines = LevelLines(r.output);
    EXPECT_EQ(lines.size(), 1u) << r.output;
    return lines.empty() ? LevelLine{} : lines.front();
}

TEST(LevelOneRun, AChestStrokeWins) {
    LevelLine line = PlayFirstLevel("chest");
    EXPECT_EQ(line.name, "Level01") << line.text;
    EXPECT_EQ(line.outcome, "win") << line.text;
}

TEST(LevelOneRun, NoStrokeDoesNotWin) {
    LevelLine line = PlayFirstLevel("none");
    EXPECT_EQ(line.name, "Level01") << line.text;
    EXPECT_FALSE(line.outcome.empty()) << line.text;
    EXPECT_NE(line.outcome, "win") << line.text;
}

TEST(LevelOneRun, TheSameStrokeGivesTheSameLine) {
    LevelLine first = PlayFirstLevel("chest");
    LevelLine second = PlayFirstLevel("chest");
    ASSERT_FALSE(first.text.empty());
    EXPECT_EQ(first.text, second.text);
}

}  // namespace
