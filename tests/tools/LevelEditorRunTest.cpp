// The level editor run as designers and scripts run it: the real binary, headless, pointer events from a
// file, on a copy of the shipped content (never on the shipped files themselves).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/LevelFile.h"
#include "platform/AtomicFile.h"
#include "platform/Json.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

const std::string kShippedAssets = std::string(STROKEBLADE_SOURCE_DIR) + "/assets";

BinaryRun RunGame(const std::string& args) {
    return RunBinary(std::string(STROKEBLADE_BINARY) + " " + args);
}

// The JSON lines of a run that have the given "event" (or, for game lines, that have "outcome").
std::vector<Json> Events(const std::string& output, const std::string& event) {
    std::vector<Json> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::string error;
        std::optional<Json> j = ParseJson(line, error);
        if (!j || !j->is_object())
            continue;
        if (event.empty() ? (j->contains("outcome") && !j->contains("event"))
                          : j->value("event", "") == event)
            out.push_back(*j);
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class LevelEditorRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(kShippedAssets, assets(), std::filesystem::copy_options::recursive);
    }
    std::string assets() const { return (dir.path() / "assets").string(); }
    std::string LevelText(const std::string& name) const {
        return *ReadFile(LevelFile::LevelPath(assets(), name));
    }
    std::string WriteScript(const std::string& text) const {
        dir.Write("script.json", text);
        return (dir.path() / "script.json").string();
    }
    // A stroke from the enemy's blade straight through the idle hero's chest, one point per frame.
    static std::string ThroughTheHero() {
        std::string points;
        for (int i = 0; i < 15; ++i)
            points += fmt::format("[{}, {}], ", 380 - 320 * i / 14.0, 600 - 60 * i / 14.0);
        return points;
    }
    // Plays level index 0 once headless with the hero idle.
    Json Duel(const std::string& assetsDir) const {
        TempDir data;
        BinaryRun r = RunGame("--headless --levels 1 --stroke none --assets " + assetsDir + " --data-dir " +
                              data.str());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::vector<Json> lines = Events(r.output, "");
        return lines.empty() ? Json() : lines.front();
    }
    TempDir dir;
};

TEST_F(LevelEditorRun, ScriptedStrokeIsSavedBalancedAndPlayedByTheHeadlessDuel) {
    // The level's stroke before the edit rises away from the hero, so the idle hero lives through it.
    std::string error;
    ASSERT_TRUE(LevelFile::SaveStroke(assets(), "Level01",
                                      {{0.6f, 2.3f, 0.0f}, {1.0f, 2.7f, 0.0f}, {1.4f, 3.1f, 0.0f}}, error))
        << error;
    const std::string before = LevelText("Level01");
    const Json oldDuel = Duel(assets());
    ASSERT_EQ(oldDuel.value("outcome", ""), "draw") << oldDuel.dump();
    std::string script = WriteScript("[{\"up\": 20}, " + ThroughTheHero() +
                                     "{\"up\": 3}, {\"click\": \"Preview\"}, {\"until\": \"drawing\"}, "
                                     "{\"click\": \"Save\"}, {\"until\": \"balanced\"}]");
    BinaryRun r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --pointer " + script);
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // Saved: the file differs from the old one only on the stroke's line, and holds the drawn points on z =
    // 0.
    std::vector<Json> saved = Events(r.output, "saved");
    ASSERT_EQ(saved.size(), 1u) << r.output;
    EXPECT_EQ(saved[0]["points"], 15);
    const std::string after = LevelText("Level01");
    std::vector<std::string> a = Lines(before);
    std::vector<std::string> b = Lines(after);
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            ++changed;
            EXPECT_NE(b[i].find("\"locusText\""), std::string::npos) << b[i];
        }
    }
    EXPECT_EQ(changed, 1);
    std::optional<LevelFile> file = LevelFile::Load(assets(), "Level01", error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->points.size(), 15u);
    for (const Vec3& p : file->points)
        EXPECT_EQ(p.z, 0.0f);
    EXPECT_LT(file->points.back().x, file->points.front().x);  // drawn towards the hero, as the pointer went

    // The balancer ran on the saved level and its figures came back.
    std::vector<Json> balance = Events(r.output, "balance");
    ASSERT_EQ(balance.size(), 1u) << r.output;
    EXPECT_EQ(balance[0]["index"], 0);
    EXPECT_GT(balance[0]["win"].get<int>() + balance[0]["loss"].get<int>() + balance[0]["draw"].get<int>(),
              10);

    // The headless duel on the saved level follows the new stroke: it ends as the editor's preview did, and
    // not as it did with the old stroke.
    std::vector<Json> preview = Events(r.output, "preview");
    ASSERT_EQ(preview.size(), 1u) << r.output;
    const Json newDuel = Duel(assets());
    ASSERT_TRUE(newDuel.is_object());
    EXPECT_EQ(newDuel["outcome"], preview[0]["outcome"]);
    EXPECT_LE(newDuel["heroHp"].get<double>(), 0.0);
    EXPECT_LE(preview[0]["heroHp"].get<double>(), 0.0);
    EXPECT_EQ(newDuel["outcome"], "loss") << oldDuel.dump() << " " << newDuel.dump();
    EXPECT_NE(newDuel["outcome"], oldDuel["outcome"]) << oldDuel.dump() << " " << newDuel.dump();
}

TEST_F(LevelEditorRun, PreviewPlaysTheDuelWithTheHeroIdleOrDrawingAStrokeFromAFile) {
    std::string error;
    ASSERT_TRUE(LevelFile::SaveStroke(assets(), "Level01",
                                      {{0.6f, 2.3f, 0.0f}, {1.0f, 2.7f, 0.0f}, {1.4f, 3.1f, 0.0f}}, error))
        << error;
    const std::string before = LevelText("Level01");
    // The preview and the game play the same duel: with the hero idle, and with a stroke from a file. The
    // stroke is a line from the hero's blade across the enemy, at the first height that wins in the game.
    auto duelOf = [&](const std::string& stroke) {
        TempDir data;
        BinaryRun duel = RunGame("--headless --levels 1 --assets " + assets() + " --data-dir " + data.str() +
                                 " " + stroke);
        std::vector<Json> lines = Events(duel.output, "");
        return lines.size() == 1u ? lines[0]["outcome"].get<std::string>() : "no duel: " + duel.output;
    };
    const std::string heroFile = (dir.path() / "hero.json").string();
    std::string winning;
    for (int y : {600, 560, 640, 520, 680, 480}) {
        std::string hero = "[";
        for (int i = 0; i < 15; ++i)
            hero += fmt::format("{}[{}, {}]", i ? ", " : "", 160 + 320 * i / 14.0, y - 60 * i / 14.0);
        dir.Write("hero.json", hero + "]");
        if (duelOf("--stroke " + heroFile) == "win") {
            winning = "--stroke " + heroFile;
            break;
        }
    }
    ASSERT_FALSE(winning.empty()) << "no line across the enemy wins the first level";
    const std::string idle = duelOf("--stroke none");
    EXPECT_NE(idle, "win") << "an idle hero cannot win";
    const std::string script =
        WriteScript("[{\"up\": 20}, {\"click\": \"Preview\"}, {\"until\": \"drawing\"}]");
    const std::pair<std::string, std::string> cases[] = {{"", idle}, {winning, "win"}};
    for (const auto& [stroke, outcome] : cases) {
        BinaryRun r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --pointer " +
                              script + " " + stroke);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::vector<Json> preview = Events(r.output, "preview");
        ASSERT_EQ(preview.size(), 1u) << r.output;
        EXPECT_EQ(preview[0]["outcome"], outcome) << stroke;
    }
    // Previews never write the level.
    EXPECT_EQ(LevelText("Level01"), before);
}

TEST_F(LevelEditorRun, ALevelThatDoesNotLoadIsNamedWithItsFieldAndNothingRuns) {
    std::ofstream(LevelFile::LevelPath(assets(), "Level02"), std::ios::trunc)
        << R"({ "name": "Level02", "components": [ { "type": "Level", "locusText": 12 } ] })";
    BinaryRun r = RunGame("--edit-level Level02 --headless --assets " + assets());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("Levels/Level02.json: components[0].locusText: expected a string"),
              std::string::npos)
        << r.output;

    r = RunGame("--edit-level Nowhere --headless --assets " + assets());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("Levels/Nowhere.json: file not found"), std::string::npos) << r.output;
}

TEST_F(LevelEditorRun, AWrongTypeOnASceneFieldStopsTheEditorNamingFileObjectAndField) {
    // The game would play each of these with the field's default; the editor opens none of them, so nothing is
    // saved or balanced on a level other than the file describes.
    struct Case {
        std::function<void(Json&)> breakIt;
        const char* named;
    };
    const Case cases[] = {
        {[](Json& j) { j["children"][0]["position"] = "-0.9, 0, 0"; },
         "Levels/Level01.json: children[0] (Hero).position: expected [x, y, z], found string"},
        {[](Json& j) { j["children"][0]["components"][0]["playable"] = "true"; },
         "Levels/Level01.json: children[0] (Hero).components[0] (Player).playable: expected true or false, found "
         "string"},
        {[](Json& j) { j["children"][1]["scale"] = "1"; },
         "Levels/Level01.json: children[1] (Enemy).scale: expected a number (or [x, y, z]), found string"},
        {[](Json& j) { j["children"][2]["components"][0]["size"] = Json::array({40, 1}); },
         "Levels/Level01.json: children[2] (Floor).components[0] (BoxCollider).size: expected [x, y, z], found "
         "array of 2"},
    };
    const std::string script =
        WriteScript("[{\"up\": 20}, " + ThroughTheHero() + "{\"up\": 3}, {\"click\": \"Save\"}, {\"up\": 3}]");
    for (const Case& c : cases) {
        std::string error;
        std::optional<LevelFile> file = LevelFile::Load(kShippedAssets, "Level01", error);
        ASSERT_TRUE(file) << error;
        c.breakIt(file->json);
        const std::string broken = LevelFile::Dump(file->json, 2);
        std::ofstream(LevelFile::LevelPath(assets(), "Level01"), std::ios::trunc) << broken;
        BinaryRun r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --pointer " + script);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("strokeblade: --edit-level: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
        EXPECT_TRUE(Events(r.output, "saved").empty()) << r.output;
        EXPECT_EQ(LevelText("Level01"), broken);
    }
}

TEST_F(LevelEditorRun, ASaveRightAfterTheStrokeCountsAndAnOlderBalanceIsMarkedStale) {
    // Save is clicked in the frame after the stroke's last point, with no pause between; then a new stroke is
    // drawn over the balanced one.
    std::string script = WriteScript("[{\"up\": 20}, " + ThroughTheHero() +
                                     "{\"click\": \"Save\"}, {\"until\": \"balanced\"}, [200, 500], [220, 520], "
                                     "{\"up\": 3}]");
    BinaryRun r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --pointer " + script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<Json> saved = Events(r.output, "saved");
    ASSERT_EQ(saved.size(), 1u) << r.output;
    EXPECT_EQ(saved[0]["points"], 15) << "the press on Save adds nothing to the stroke";
    const size_t balance = r.output.find("\"event\":\"balance\"");
    const size_t stale = r.output.find("\"event\":\"balanceStale\"");
    ASSERT_NE(balance, std::string::npos) << r.output;
    ASSERT_NE(stale, std::string::npos) << r.output;
    EXPECT_LT(balance, stale);
    EXPECT_EQ(Events(r.output, "balanceStale").size(), 1u);
}

TEST_F(LevelEditorRun, AMissingDataDirIsCreatedForTheLogAndOneThatCannotBeIsNamed) {
    const std::string script = WriteScript("[{\"up\": 3}]");
    const std::filesystem::path data = dir.path() / "new" / "logs";
    BinaryRun r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --data-dir " +
                          data.string() + " --pointer " + script);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "strokeblade-editor.log")) << r.output;

    dir.Write("taken", "a file where the folder should be");
    r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --data-dir " +
                (dir.path() / "taken").string() + " --pointer " + script);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("taken: the folder cannot be created"), std::string::npos) << r.output;
}

TEST_F(LevelEditorRun, ASaveThatFailsWritesNothingAndSaysSo) {
    const std::string before = LevelText("Level01");
    // A tap on the play area is a stroke of one point: no enemy curve can come of it, so it is not saved.
    std::string script =
        WriteScript("[{\"up\": 20}, [200, 500], {\"up\": 3}, {\"click\": \"Save\"}, {\"up\": 3}]");
    BinaryRun r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --pointer " + script);
    EXPECT_EQ(r.exitCode, 3) << r.output;
    ASSERT_EQ(Events(r.output, "saveFailed").size(), 1u) << r.output;
    EXPECT_TRUE(Events(r.output, "balance").empty());
    EXPECT_EQ(LevelText("Level01"), before);

    // A folder the editor may not write to (not for root, whom permissions do not stop).
    if (geteuid() == 0)
        return;
    std::filesystem::permissions(std::filesystem::path(assets()) / "Levels",
                                 std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    script = WriteScript("[{\"up\": 20}, " + ThroughTheHero() +
                         "{\"up\": 3}, {\"click\": \"Save\"}, {\"up\": 3}]");
    r = RunGame("--edit-level Level01 --headless --assets " + assets() + " --pointer " + script);
    std::filesystem::permissions(std::filesystem::path(assets()) / "Levels",
                                 std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(r.exitCode, 3) << r.output;
    ASSERT_EQ(Events(r.output, "saveFailed").size(), 1u) << r.output;
    EXPECT_EQ(LevelText("Level01"), before);
}

TEST_F(LevelEditorRun, NewLevelFromATemplateJoinsTheTableAndOpensInTheEditor) {
    std::string error;
    // The new level joins the end of the table.
    std::optional<Json> before = ParseJson(*ReadFile(assets() + "/LevelTables/Default.json"), error);
    ASSERT_TRUE(before && before->contains("levelNames")) << error;
    BinaryRun r = RunGame("--new-level Level99 --from Level03 --table Default --assets " + assets());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(LevelFile::IndexInTable(assets(), "Default", "Level99", error),
              static_cast<int>((*before)["levelNames"].size()))
        << error;
    std::optional<LevelFile> made = LevelFile::Load(assets(), "Level99", error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(made->json["name"], "Level99");

    r = RunGame("--new-level Level99 --from Level03 --table Default --assets " + assets());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("already exists"), std::string::npos) << r.output;

    // The editor finds the new level in its table and plays it.
    std::string script = WriteScript("[{\"up\": 30}]");
    r = RunGame("--edit-level Level99 --headless --assets " + assets() + " --pointer " + script);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
