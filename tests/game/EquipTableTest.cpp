/*
 * Checks how a level index picks its equipment, with indices past the last entry wrapping round to
 * the start, and how a table is read from JSON. The lookup tests build tables in memory, and the
 * loading tests write a file into a temporary assets folder and read it back through
 * EquipTable::Load. Either way the highest index is derived from the entries, and lookups depend
 * on it for the length of the cycle.
 */
#include "game/EquipTable.h"

#include <climits>

#include <gtest/gtest.h>

#include "game/GameDataFixture.h"
#include "platform/Log.h"

namespace {

// With empty names this is also what Find returns for a gap: an entry holding only the index.
EquipTable::Entry E(int levelIndex, std::string sword, std::string helmet = "", std::string material = "") {
    return EquipTable::Entry{levelIndex, std::move(sword), std::move(helmet), std::move(material)};
}

// Initialize has to come after the entries are set, because it works out maxIndex from them.
EquipTable Table(std::vector<EquipTable::Entry> entries) {
    EquipTable t;
    t.entries = std::move(entries);
    t.Initialize();
    return t;
}

// The highest index is 4, so the cycle is 5 long: 9 becomes 4, 5 becomes 0 and 7 becomes 2. The
// entry returned for a gap carries the wrapped index 2, not the 7 asked for.
TEST(EquipTable, CycleLengthIsMaxIndexPlusOne) {
    const EquipTable t = Table({E(0, "Katana", "Cap", "RedBlade"), E(4, "Axe")});
    EXPECT_EQ(t.maxIndex, 4);
    EXPECT_EQ(t.Find(9), E(4, "Axe"));
    EXPECT_EQ(t.Find(5), E(0, "Katana", "Cap", "RedBlade"));
    EXPECT_EQ(t.Find(7), E(2, "")) << "an index without an entry has no names";
}

TEST(EquipTable, FirstEntryOfAnIndexWins) {
    const EquipTable t = Table({E(1, "First"), E(1, "Second")});
    EXPECT_EQ(t.Find(1).swordName, "First");
    EXPECT_EQ(t.Find(3).swordName, "First");
}

// An empty table still has a cycle of 1, which avoids a division by zero and sends 6 to index 0. A
// negative entry neither lowers the maximum nor is reached by the lookup at 0.
TEST(EquipTable, MaxIndexIsAtLeastZero) {
    EXPECT_EQ(Table({}).maxIndex, 0);
    EXPECT_EQ(Table({}).Find(6), E(0, ""));
    const EquipTable negative = Table({E(-3, "Never")});
    EXPECT_EQ(negative.maxIndex, 0);
    EXPECT_EQ(negative.Find(0), E(0, ""));
}

// INT_MAX + 1 does not fit in an int, so the cycle length needs a wider type. Negative indices
// count back from the end: in a cycle of 3, -1 becomes 2, where the plain % operator would leave
// -1.
TEST(EquipTable, ExtremeIndicesDoNotOverflow) {
    const EquipTable t = Table({E(INT_MAX, "Last")});
    EXPECT_EQ(t.Find(INT_MAX).swordName, "Last");
    EXPECT_EQ(t.Find(-1).swordName, "Last");
    EXPECT_EQ(Table({E(0, "A"), E(2, "C")}).Find(-1).swordName, "C");
}

using EquipTableLoad = TempAssetsTest;

TEST_F(EquipTableLoad, ReadsEntriesAndComputesMaxIndex) {
    // maxIndex in the text is not read: it is computed from the entries.
    assets.Write("EquipTables/Default.json",
                 R"({"entries":[{"levelIndex":2,"swordName":"Axe","bladeMaterialName":"GreenBlade"},)"
                 R"({"levelIndex":5,"helmetName":"Cap"}],"maxIndex":99})");
    std::optional<EquipTable> t = EquipTable::Load("Default");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->maxIndex, 5);
    // The cycle is 6 long here, so 8 finds the entry at 2. The 99 in the file would have made it a
    // gap.
    EXPECT_EQ(t->Find(8), E(2, "Axe", "", "GreenBlade"));
    EXPECT_EQ(t->Find(5), E(5, "", "Cap", ""));
    EXPECT_EQ(JsonUtility::ToJson(t->entries[0]),
              R"({"levelIndex":2,"swordName":"Axe","helmetName":"","bladeMaterialName":"GreenBlade"})");
}

// A null text means that no file is written at all, while an empty one writes a file of zero
// length; the two give different errors.
struct LoadFailure {
    const char* name;
    const char* text;
    const char* logLine;
};

// The parameter interface is mixed in separately because the fixture already derives from
// ::testing::Test.
class EquipTableLoadFails : public TempAssetsTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(EquipTableLoadFails, WithOneErrorLine) {
    if (GetParam().text)
        assets.Write("EquipTables/Broken.json", GetParam().text);
    LogCapture log;
    EXPECT_FALSE(EquipTable::Load("Broken").has_value());
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Lines().back().message, GetParam().logLine);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EquipTableLoadFails,
    ::testing::Values(LoadFailure{"Missing", nullptr, "EquipTables/Broken"},
                      LoadFailure{"Empty", "", "EquipTable.Load() : file is empty."},
                      LoadFailure{"NotAnObject", "[]",
                                  "EquipTables/Broken: expected a JSON object at the top level, found array"},
                      LoadFailure{
                          "WrongFieldType", R"({"entries":[{"levelIndex":0},{"levelIndex":"1"}]})",
                          "EquipTables/Broken: field \"entries[1].levelIndex\": expected number, found "
                          "string"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
