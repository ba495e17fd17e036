/*
 * Checks how a level index is mapped onto a finite list of level names and how that list is read
 * from JSON. The index tests build a table in memory and compare the wrapped position and the loop
 * count. The load tests write a table into a temporary assets folder first, then load it by its
 * bare name. A failed load must return no table and leave exactly one error line in the log.
 */
#include "game/LevelTable.h"

#include <gtest/gtest.h>

#include "game/GameDataFixture.h"
#include "platform/Log.h"

namespace {

LevelTable Table(std::vector<std::string> names) {
    LevelTable t;
    t.levelNames = std::move(names);
    return t;
}

struct IndexCase {
    int levelIndex;
    int actual;
    int loops;
};

class LevelTableOfThree : public ::testing::TestWithParam<IndexCase> {};

TEST_P(LevelTableOfThree, RepeatsTheListInOrder) {
    const LevelTable t = Table({"L0", "L1", "L2"});
    EXPECT_EQ(t.GetActualLevelIndex(GetParam().levelIndex), GetParam().actual);
    EXPECT_EQ(t.GetLoopCount(GetParam().levelIndex), GetParam().loops);
}

// Index and loop count belong together: levelIndex = loops * 3 + actual, with actual kept in 0..2.
// So 3001 is 1000 * 3 + 1, and -4 is -2 * 3 + 2. Plain C++ division would round toward zero and
// give a negative remainder there.
INSTANTIATE_TEST_SUITE_P(Indices, LevelTableOfThree,
                         ::testing::Values(IndexCase{0, 0, 0}, IndexCase{1, 1, 0}, IndexCase{2, 2, 0},
                                           IndexCase{3, 0, 1}, IndexCase{4, 1, 1}, IndexCase{3001, 1, 1000},
                                           IndexCase{2147483647, 1, 715827882},
                                           // A hand-edited negative index still names a level.
                                           IndexCase{-1, 2, -1}, IndexCase{-3, 0, -1}, IndexCase{-4, 2, -2}));

TEST(LevelTable, WithNoNamesNothingDivides) {
    // An empty list has size 0, so the modulo and the division must be skipped: the index comes
    // back unchanged and the loop count is 0.
    const LevelTable t;
    EXPECT_EQ(t.GetActualLevelIndex(5), 5);
    EXPECT_EQ(t.GetLoopCount(5), 0);
    EXPECT_EQ(t.GetActualLevelIndex(0), 0);
}

using LevelTableLoad = TempAssetsTest;

TEST_F(LevelTableLoad, ReadsTheNamesInOrder) {
    assets.Write("LevelTables/Default.json", R"({"levelNames":["Level03","Level01","Level02"]})");
    std::optional<LevelTable> t = LevelTable::Load("Default");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->levelNames, (std::vector<std::string>{"Level03", "Level01", "Level02"}));
    // Writing the table back gives the same text, so neither field names nor order are lost in a
    // round trip.
    EXPECT_EQ(JsonUtility::ToJson(*t), R"({"levelNames":["Level03","Level01","Level02"]})");
}

struct LoadFailure {
    const char* name;
    const char* text;     // nullptr: no file
    const char* logLine;  // the whole message of the one error line
};

class LevelTableLoadFails : public TempAssetsTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LevelTableLoadFails, WithOneErrorLine) {
    if (GetParam().text)
        assets.Write("LevelTables/Broken.json", GetParam().text);
    LogCapture log;
    EXPECT_FALSE(LevelTable::Load("Broken").has_value());
    // This has to stop the test on failure, because back() on an empty list of lines is undefined.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Lines().back().message, GetParam().logLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTableLoadFails,
    ::testing::Values(
        LoadFailure{"Missing", nullptr, "LevelTables/Broken"},
        LoadFailure{"Empty", "", "Broken has empty json."},
        LoadFailure{"NotJson", "levelNames: a",
                    "LevelTables/Broken: parse error at line 1, column 1: syntax error while parsing value - "
                    "invalid literal; last read: 'l'"},
        LoadFailure{"WrongType", R"({"levelNames":"Level01"})",
                    "LevelTables/Broken: field \"levelNames\": expected array, found string"},
        LoadFailure{"WrongElement", R"({"levelNames":["Level01",2]})",
                    "LevelTables/Broken: field \"levelNames[1]\": expected string, found number"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
