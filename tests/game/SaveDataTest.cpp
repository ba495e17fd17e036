/*
 * Checks the save record by itself, with no scene or preferences store: its defaults, its JSON
 * text in both directions, and the rules for unlocking and equipping. Text goes in through Parse,
 * which gives either a record or an error message, and comes out through ToJson in a compact or an
 * indented form. Several tests compare whole strings, so key order and spacing are part of what
 * they hold fixed. Equipping and unlocking are tested as independent operations: neither one does
 * the other's work.
 */
#include "game/SaveData.h"

#include <gtest/gtest.h>

namespace {

// This is exactly a new record in compact form, with the keys in the order ToJson writes them.
// Changing a default or the key order means changing this text too.
constexpr const char* kStoredText =
    R"({"usingSwordName":"DefaultSword","usingBladeMaterialName":"BlueBlade","usingHelmetName":"",)"
    R"("unlockedSwordNames":["DefaultSword"],"unlockedBladeMaterialNames":["BlueBlade"],"unlockedHelmetNames":[]})";

// For texts that must parse. A failure is reported with the parser's message and a new record is
// returned, so the calling test goes on to its other checks.
SaveData Parsed(const std::string& text) {
    std::string error;
    std::optional<SaveData> data = SaveData::Parse(text, error);
    EXPECT_TRUE(data.has_value()) << error;
    return data.value_or(SaveData());
}

TEST(SaveData, NewRecordHasTheDefaultsEquippedAndUnlocked) {
    const SaveData d;
    EXPECT_EQ(d.UsingSwordName(), "DefaultSword");
    EXPECT_EQ(d.UsingBladeMaterialName(), "BlueBlade");
    EXPECT_EQ(d.UsingHelmetName(), "");
    EXPECT_TRUE(d.IsUnlockedSword(SaveData::DefaultSwordName));
    EXPECT_TRUE(d.IsUnlockedBladeMaterial(SaveData::DefaultBladeMaterialName));
    EXPECT_TRUE(d.UnlockedHelmetNames().empty());
}

TEST(SaveData, StoredCompactTextLoadsAndIsWrittenBackExactly) {
    const SaveData d = Parsed(kStoredText);
    EXPECT_EQ(d, SaveData());
    EXPECT_EQ(d.ToJson(false), kStoredText);
}

TEST(SaveData, PrettyFormIndentsByFourSpacesAndReadsBack) {
    SaveData d;
    d.UnlockSword("Katana");
    d.UnlockHelmet("Cap");
    const std::string pretty = d.ToJson(true);
    EXPECT_EQ(pretty,
              "{\n"
              "    \"usingSwordName\": \"DefaultSword\",\n"
              "    \"usingBladeMaterialName\": \"BlueBlade\",\n"
              "    \"usingHelmetName\": \"\",\n"
              "    \"unlockedSwordNames\": [\n"
              "        \"DefaultSword\",\n"
              "        \"Katana\"\n"
              "    ],\n"
              "    \"unlockedBladeMaterialNames\": [\n"
              "        \"BlueBlade\"\n"
              "    ],\n"
              "    \"unlockedHelmetNames\": [\n"
              "        \"Cap\"\n"
              "    ]\n"
              "}");
    EXPECT_EQ(Parsed(pretty), d);
}

// A key that is present replaces the default outright: the list holding only Katana drops
// DefaultSword instead of being merged with it. The absent material keys leave BlueBlade both
// equipped and unlocked.
TEST(SaveData, AbsentKeysKeepTheNewRecordValues) {
    const SaveData d = Parsed(R"({"usingSwordName":"Katana","unlockedSwordNames":["Katana"]})");
    EXPECT_EQ(d.UsingSwordName(), "Katana");
    EXPECT_FALSE(d.IsUnlockedSword("DefaultSword"));
    EXPECT_EQ(d.UsingBladeMaterialName(), "BlueBlade");
    EXPECT_TRUE(d.IsUnlockedBladeMaterial("BlueBlade"));
}

TEST(SaveData, TextThatIsNotASaveRecordIsAnError) {
    // The first three texts fail as a whole; the last two are objects in which one known key has
    // the wrong type, which must fail the parse instead of falling back to that key's default.
    for (const char* text :
         {"", "not json", "[]", R"({"usingSwordName":1})", R"({"unlockedSwordNames":"Katana"})"}) {
        std::string error;
        EXPECT_FALSE(SaveData::Parse(text, error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// The two names passed to EquipSword and the two expected to be in use afterwards, starting from a
// new record.
struct EquipCase {
    const char* sword;
    const char* material;
    const char* expectedSword;
    const char* expectedMaterial;
};

class SaveDataEquipSword : public ::testing::TestWithParam<EquipCase> {};

TEST_P(SaveDataEquipSword, EmptyNameLeavesThatPart) {
    SaveData d;
    d.EquipSword(GetParam().sword, GetParam().material);
    EXPECT_EQ(d.UsingSwordName(), GetParam().expectedSword);
    EXPECT_EQ(d.UsingBladeMaterialName(), GetParam().expectedMaterial);
    EXPECT_FALSE(d.IsUnlockedSword("Locked")) << "equipping does not unlock";
}

// The cases cover material only, sword only, both and neither. "Locked" is a name the record has
// not unlocked; EquipSword takes it all the same, so checking ownership is left to the caller.
INSTANTIATE_TEST_SUITE_P(Cases, SaveDataEquipSword,
                         ::testing::Values(EquipCase{"", "RedBlade", "DefaultSword", "RedBlade"},
                                           EquipCase{"Katana", "", "Katana", "BlueBlade"},
                                           EquipCase{"Locked", "GreenBlade", "Locked", "GreenBlade"},
                                           EquipCase{"", "", "DefaultSword", "BlueBlade"}));

// Unlike EquipSword, where an empty name means "leave it", here the empty name is how a helmet is
// taken off.
TEST(SaveData, EquipHelmetSetsEvenAnEmptyName) {
    SaveData d;
    d.EquipHelmet("Cap");
    EXPECT_EQ(d.UsingHelmetName(), "Cap");
    d.EquipHelmet("");
    EXPECT_EQ(d.UsingHelmetName(), "");
}

TEST(SaveData, UnlockingTwiceKeepsOneCopyAndNamesAreCaseSensitive) {
    SaveData d;
    d.UnlockSword("Katana");
    d.UnlockSword("Katana");
    d.UnlockBladeMaterial("RedBlade");
    d.UnlockBladeMaterial("RedBlade");
    // The whole list is compared, so this also fixes the order: the default first, then names as
    // they were unlocked.
    EXPECT_EQ(d.UnlockedSwordNames(), (std::vector<std::string>{"DefaultSword", "Katana"}));
    EXPECT_EQ(d.UnlockedBladeMaterialNames(), (std::vector<std::string>{"BlueBlade", "RedBlade"}));
    EXPECT_FALSE(d.IsUnlockedSword("katana"));
    EXPECT_EQ(d.UsingSwordName(), "DefaultSword") << "unlocking does not equip";
}

// The equipped sword and material differ from the defaults, and DefaultSword is not in the list,
// so a parser that slipped defaults back in would change the text written out.
TEST(SaveData, HelmetFieldsTravelUnchanged) {
    const std::string text =
        R"({"usingSwordName":"Axe","usingBladeMaterialName":"RedBlade","usingHelmetName":"Cap",)"
        R"("unlockedSwordNames":["Axe"],"unlockedBladeMaterialNames":["RedBlade"],"unlockedHelmetNames":["Cap","Hood"]})";
    const SaveData d = Parsed(text);
    EXPECT_TRUE(d.IsUnlockedHelmet("Hood"));
    EXPECT_EQ(d.ToJson(false), text);
}

}  // namespace
