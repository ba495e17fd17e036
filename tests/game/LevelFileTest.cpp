// Level files as the designer tools read and write them: checks that name the file and field, saves that
// change only the stroke, new levels from a template.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "game/LevelFile.h"
#include "locus/LocusDrawer.h"
#include "platform/AtomicFile.h"
#include "support/TempDir.h"

namespace {

// The tests only read from this folder; whatever they save goes to the fixture's temporary one.
const std::string kShippedAssets = std::string(STROKEBLADE_SOURCE_DIR) + "/assets";

// The stroke is JSON stored inside a JSON string, hence the escaped quotes. The uneven number
// forms, such as 2.0 beside 1, and the 1.50 after them are there on purpose: parsing and writing
// the whole file again would change them, so they reveal a save that touches more than the stroke.
const char* kLevelText = R"({
  "name": "Arena",
  "components": [
    {
      "type": "Ground"
    },
    {
      "type": "Level",
      "locusText": "{\"points\":[{\"x\":0.5,\"y\":2.0,\"z\":0},{\"x\":-1,\"y\":1,\"z\":0}]}",
      "after": 1.50
    }
  ],
  "children": []
}
)";

// getline drops the line ends, so a missing newline at the end of the text goes unnoticed by
// comparisons built on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The indices of the lines that differ between two texts of the same line count.
std::vector<size_t> DifferingLines(const std::string& a, const std::string& b) {
    std::vector<std::string> la = Lines(a);
    std::vector<std::string> lb = Lines(b);
    // A fatal assertion cannot be used in a function that returns a value, so a differing count is
    // only recorded and the loop stops at the end of the shorter text.
    EXPECT_EQ(la.size(), lb.size());
    std::vector<size_t> out;
    for (size_t i = 0; i < std::min(la.size(), lb.size()); ++i) {
        if (la[i] != lb[i])
            out.push_back(i);
    }
    return out;
}

class LevelFileTest : public ::testing::Test {
protected:
    // Every test starts with one level, Arena, and a Default table listing just that level, so the
    // tests may overwrite or break both files.
    void SetUp() override {
        assets.Write("Levels/Arena.json", kLevelText);
        assets.Write("LevelTables/Default.json", "{\n  \"levelNames\": [\n    \"Arena\"\n  ]\n}\n");
    }
    // The file must exist, as the result is dereferenced without a check.
    std::string Read(const std::string& relative) const {
        return *ReadFile((assets.path() / relative).string());
    }
    TempDir assets;
};

TEST_F(LevelFileTest, EveryShippedLevelLoadsAndKeepsItsTextWhenTheStrokeIsUnchanged) {
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kShippedAssets + "/Levels")) {
        std::string name = entry.path().stem().string();
        std::string error;
        std::optional<LevelFile> file = LevelFile::Load(kShippedAssets, name, error);
        ASSERT_TRUE(file) << error;
        EXPECT_GE(file->points.size(), 2u) << name;
        // Handing back the points that were read must return the original text itself, not the
        // same numbers in another notation. Otherwise opening and saving a level would alter it
        // without an edit.
        EXPECT_EQ(file->WithPoints(file->points), file->text) << name;
        ++levels;
    }
    // Without a lower bound, an empty folder would pass, since the loop would have checked
    // nothing.
    EXPECT_GE(levels, 12);
}

TEST_F(LevelFileTest, ANewStrokeChangesOnlyTheLocusLineOfAShippedLevel) {
    std::string error;
    std::optional<LevelFile> file = LevelFile::Load(kShippedAssets, "Level03", error);
    ASSERT_TRUE(file) << error;
    std::vector<Vec3> points = {{0.4f, 2.1f, 0.0f}, {-0.3f, 1.4f, 0.0f}, {-1.2f, 0.9f, 0.0f}};
    std::string saved = file->WithPoints(points);
    std::vector<size_t> changed = DifferingLines(file->text, saved);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(Lines(saved)[changed[0]].find("\"locusText\""), std::string::npos);

    // Parses the saved text from memory under the original path, so the shipped file is never
    // written.
    std::optional<LevelFile> again = LevelFile::FromText("Level03", file->path, saved, error);
    ASSERT_TRUE(again) << error;
    ASSERT_EQ(again->points.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // The coordinates have gone through decimal text, so x and y are compared with a tolerance
        // of a few units in the last place; zero has to come back exactly.
        EXPECT_FLOAT_EQ(again->points[i].x, points[i].x);
        EXPECT_FLOAT_EQ(again->points[i].y, points[i].y);
        EXPECT_EQ(again->points[i].z, 0.0f);
    }
}

TEST_F(LevelFileTest, SaveStrokeWritesTheNewPointsAndKeepsOtherContentByteForByte) {
    std::string error;
    ASSERT_TRUE(LevelFile::SaveStroke(assets.str(), "Arena", {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}, error))
        << error;
    std::string saved = Read("Levels/Arena.json");
    std::vector<size_t> changed = DifferingLines(kLevelText, saved);
    ASSERT_EQ(changed.size(), 1u);
    // New points are written with a decimal part even when whole, and the line keeps its
    // indentation and trailing comma. As this is the only changed line, 1.50 further down has kept
    // its form.
    EXPECT_EQ(
        Lines(saved)[changed[0]],
        R"(      "locusText": "{\"points\":[{\"x\":1.0,\"y\":2.0,\"z\":0.0},{\"x\":3.0,\"y\":4.0,\"z\":0.0},{\"x\":5.0,\"y\":6.0,\"z\":0.0}]}",)");
}

// There is no locusText line to replace here, so the save has to insert one after the type, which
// also gives the type line its comma.
TEST_F(LevelFileTest, ALevelWithoutAStoredStrokeGetsOneInItsLevelComponent) {
    assets.Write(
        "Levels/Bare.json",
        "{\n  \"name\": \"Bare\",\n  \"components\": [\n    {\n      \"type\": \"Level\"\n    }\n  ]\n}\n");
    std::string error;
    ASSERT_TRUE(LevelFile::SaveStroke(assets.str(), "Bare", {{1, 2, 0}, {3, 4, 0}}, error)) << error;
    std::optional<LevelFile> file = LevelFile::Load(assets.str(), "Bare", error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->points.size(), 2u);
    // rfind with position 0 can only match at the very start, so this asks whether the text begins
    // with the given lines.
    EXPECT_EQ(file->text.rfind(
                  "{\n  \"name\": \"Bare\",\n  \"components\": [\n    {\n      \"type\": \"Level\",\n", 0),
              0u)
        << file->text;
}

TEST_F(LevelFileTest, AFileThatDoesNotLoadIsNamedWithItsField) {
    struct Case {
        const char* text;
        const char* expected;  // part of the error after the file name
    };
    // The cases go one layer deeper each time: the JSON itself, the top-level value, the component
    // list, the Level component, its field, and lastly the JSON inside that field. The index in
    // components[1] counts all components, not only those of type Level. The last error names both
    // the outer field and the one inside the string.
    const Case cases[] = {
        {"{ \"name\": ", "not valid JSON"},
        {"[1, 2]", "expected a JSON object"},
        {"{ \"name\": \"Bad\" }", "components: expected an array"},
        {"{ \"components\": [ { \"type\": \"Ground\" } ] }", "no component of type \"Level\""},
        {"{ \"components\": [ { \"type\": \"Ground\" }, { \"type\": \"Level\", \"locusText\": 5 } ] }",
         "components[1].locusText: expected a string, found number"},
        {"{ \"components\": [ { \"type\": \"Level\", \"locusText\": "
         "\"{\\\"points\\\":[{\\\"x\\\":\\\"a\\\"}]}\" } ] }",
         "components[0].locusText: field \"points[0].x\""},
    };
    for (const Case& c : cases) {
        assets.Write("Levels/Bad.json", c.text);
        std::string error;
        EXPECT_FALSE(LevelFile::Load(assets.str(), "Bad", error)) << c.text;
        EXPECT_NE(error.find("Levels/Bad.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(LevelFile::Load(assets.str(), "Missing", error));
    EXPECT_NE(error.find("Levels/Missing.json: file not found"), std::string::npos) << error;
    // This path would lead back to the existing Arena file, so the refusal must come from the
    // check of the name and not from a failed read.
    EXPECT_FALSE(LevelFile::Load(assets.str(), "../Levels/Arena", error));
    EXPECT_NE(error.find("not a plain file name"), std::string::npos) << error;
}

TEST_F(LevelFileTest, AFailedSaveWritesNothing) {
    std::string error;
    // The hook makes a write fail at the step for which it returns false. It stays in force until
    // it is replaced, so it is cleared before anything else is written. The check in between is an
    // EXPECT, because a fatal one would leave the test early with the hook still set.
    SetAtomicWriteFaultHook(
        [](AtomicWriteStep step, const std::string&) { return step != AtomicWriteStep::PartWritten; });
    EXPECT_FALSE(LevelFile::SaveStroke(assets.str(), "Arena", {{1, 2, 0}, {3, 4, 0}}, error));
    SetAtomicWriteFaultHook(nullptr);
    EXPECT_NE(error.find("not saved"), std::string::npos) << error;
    EXPECT_EQ(Read("Levels/Arena.json"), kLevelText);

    // A file that was broken on disk since it was opened is not overwritten either.
    assets.Write("Levels/Arena.json", "{ broken");
    // SaveStroke reads the file on disk again before changing it. Content it cannot parse gives it
    // no place for the stroke, so it gives up and leaves the text alone.
    EXPECT_FALSE(LevelFile::SaveStroke(assets.str(), "Arena", {{1, 2, 0}, {3, 4, 0}}, error));
    EXPECT_EQ(Read("Levels/Arena.json"), "{ broken");
}

TEST_F(LevelFileTest, NewLevelCopiesTheTemplateUnderItsNameAndJoinsTheTable) {
    std::string error;
    ASSERT_TRUE(LevelFile::CreateFromTemplate(assets.str(), "Arena2", "Arena", "Default", error)) << error;
    std::optional<LevelFile> made = LevelFile::Load(assets.str(), "Arena2", error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(made->json["name"], "Arena2");
    EXPECT_EQ(made->locusText, LevelFile::Load(assets.str(), "Arena", error)->locusText);
    // Unlike a stroke save, a new level is written out afresh from the parsed template, so number
    // forms may change. The locusText survives unaltered because it is a string.
    EXPECT_EQ(DifferingLines(kLevelText, made->text).size(), 2u);  // the name, and 1.50 written as 1.5
    EXPECT_EQ(Read("LevelTables/Default.json"),
              "{\n  \"levelNames\": [\n    \"Arena\",\n    \"Arena2\"\n  ]\n}\n");
    EXPECT_EQ(LevelFile::IndexInTable(assets.str(), "Default", "Arena2", error), 1);

    // Never over an existing level; the table is left as it was.
    EXPECT_FALSE(LevelFile::CreateFromTemplate(assets.str(), "Arena2", "Arena", "Default", error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_EQ(Read("LevelTables/Default.json"),
              "{\n  \"levelNames\": [\n    \"Arena\",\n    \"Arena2\"\n  ]\n}\n");
}

TEST_F(LevelFileTest, NewLevelRefusesBadNamesAndMissingTablesWithoutWritingALevel) {
    std::string error;
    EXPECT_FALSE(LevelFile::CreateFromTemplate(assets.str(), "../x", "Arena", "Default", error));
    EXPECT_FALSE(LevelFile::CreateFromTemplate(assets.str(), "Arena3", "Arena", "Nope", error));
    EXPECT_NE(error.find("LevelTables/Nope.json: file not found"), std::string::npos) << error;
    EXPECT_FALSE(LevelFile::CreateFromTemplate(assets.str(), "Arena3", "Nowhere", "Default", error));
    EXPECT_NE(error.find("Levels/Nowhere.json: file not found"), std::string::npos) << error;
    // One check serves both attempts at Arena3 above: a missing table and a missing template must
    // each be found before the level file is written.
    EXPECT_FALSE(std::filesystem::exists(assets.path() / "Levels/Arena3.json"));

    // The table cannot be written: the new level file goes again.
    SetAtomicWriteFaultHook([](AtomicWriteStep step, const std::string& path) {
        // Only writes to the table's path fail, so the level file is written first and the
        // clean-up after it really runs. That order, with the removal, keeps the table from ever
        // listing a level that has no file.
        return !(step == AtomicWriteStep::Write && path.find("LevelTables") != std::string::npos);
    });
    EXPECT_FALSE(LevelFile::CreateFromTemplate(assets.str(), "Arena3", "Arena", "Default", error));
    SetAtomicWriteFaultHook(nullptr);
    EXPECT_NE(error.find("was removed again"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(assets.path() / "Levels/Arena3.json"));
    EXPECT_EQ(Read("LevelTables/Default.json"), "{\n  \"levelNames\": [\n    \"Arena\"\n  ]\n}\n");
}

TEST_F(LevelFileTest, IndexInTableNamesTheTableThatLacksTheLevel) {
    std::string error;
    // The result is optional, and 0 is a valid index for the first level. The EXPECT_FALSE checks
    // below therefore test for no result, not for zero.
    EXPECT_EQ(LevelFile::IndexInTable(assets.str(), "Default", "Arena", error), 0);
    EXPECT_FALSE(LevelFile::IndexInTable(assets.str(), "Default", "Other", error));
    EXPECT_NE(error.find("LevelTables/Default.json: levelNames does not list Other"), std::string::npos)
        << error;
    // The level asked for stands at index 0, before the faulty entry, and is still refused: a
    // table with any entry of the wrong type gives no index.
    assets.Write("LevelTables/Broken.json", "{ \"levelNames\": [ \"A\", 3 ] }");
    EXPECT_FALSE(LevelFile::IndexInTable(assets.str(), "Broken", "A", error));
    EXPECT_NE(error.find("levelNames[1]: expected a string"), std::string::npos) << error;
}

}  // namespace
