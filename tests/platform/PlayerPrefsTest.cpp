#include "platform/PlayerPrefs.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "support/TempDir.h"

namespace {

// Names of the entries directly in a folder.
std::vector<std::string> Entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename());
    return names;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    std::string PrefsFile() const { return (dir.path() / "prefs.json").string(); }
    std::string BackupFile() const { return (dir.path() / "prefs.json.bak").string(); }

    // Files moved aside as unreadable.
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> names;
        for (const std::string& n : Entries(dir))
            if (n.rfind("prefs.json.corrupt-", 0) == 0)
                names.push_back(n);
        return names;
    }

    PreferenceStore Reopened() const {
        PreferenceStore s;
        EXPECT_TRUE(s.Open(dir.str()));
        return s;
    }

    TempDir dir;
};

TEST_F(PreferenceStoreTest, ValuesSurviveSaveAndReopenWithTheirTypes) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("levelIndex", 12);
    store.SetString("saveData", "{\"a\":\"b\"}\n");
    store.SetString("number", "5");
    ASSERT_TRUE(store.Save());

    PreferenceStore back = Reopened();
    EXPECT_EQ(back.GetInt("levelIndex"), 12);
    EXPECT_EQ(back.GetString("saveData"), "{\"a\":\"b\"}\n");
    // A string is not an int and an int is not a string.
    EXPECT_EQ(back.GetInt("number", -1), -1);
    EXPECT_EQ(back.GetString("levelIndex", "none"), "none");
    EXPECT_EQ(back.GetInt("missing", 4), 4);
    EXPECT_EQ(back.GetString("missing"), "");
}

TEST_F(PreferenceStoreTest, NothingReachesTheDiskBeforeSave) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("levelIndex", 3);
    EXPECT_FALSE(Reopened().HasKey("levelIndex"));
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(Reopened().HasKey("levelIndex"));
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllAreSaved) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    ASSERT_TRUE(store.Save());
    PreferenceStore back = Reopened();
    EXPECT_FALSE(back.HasKey("a"));
    EXPECT_EQ(back.GetInt("b"), 2);
    back.DeleteAll();
    ASSERT_TRUE(back.Save());
    EXPECT_FALSE(Reopened().HasKey("b"));
}

TEST_F(PreferenceStoreTest, OutOfRangeAndForeignValuesInTheFileGiveTheDefault) {
    dir.Write("prefs.json", R"({"big":3000000000,"neg":-3000000000,"f":1.5,"list":[1],"ok":-7})");
    PreferenceStore store = Reopened();
    EXPECT_EQ(store.GetInt("big", 1), 1);
    EXPECT_EQ(store.GetInt("neg", 1), 1);
    EXPECT_EQ(store.GetInt("f", 1), 1);
    EXPECT_EQ(store.GetString("list", "d"), "d");
    EXPECT_EQ(store.GetInt("ok"), -7);
}

struct CorruptCase {
    const char* name;
    std::string text;
};

class CorruptPreferenceFile : public PreferenceStoreTest,
                              public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPreferenceFile, IsLoggedKeptAsideAndTheStoreStartsEmpty) {
    dir.Write("prefs.json", GetParam().text);
    LogCapture log;
    PreferenceStore store = Reopened();
    EXPECT_FALSE(store.HasKey("levelIndex"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, PrefsFile())) << "the error names the file";

    // The broken file is kept, byte for byte, under a new name.
    std::vector<std::string> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile((dir.path() / aside[0]).string()), GetParam().text);
    EXPECT_TRUE(log.Contains(aside[0]));

    // The game goes on and can save again.
    store.SetInt("levelIndex", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reopened().GetInt("levelIndex"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CorruptPreferenceFile,
                         ::testing::Values(CorruptCase{"Truncated", R"({"levelIndex":3,"saveData":"{\"us)"},
                                           CorruptCase{"Empty", ""},
                                           CorruptCase{"Garbage", std::string("\0\xff\x01", 3)},
                                           CorruptCase{"NotAnObject", "[1,2,3]"},
                                           CorruptCase{"DeepNesting", std::string(100000, '[')}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PreferenceStoreTest, SecondCorruptFileGetsItsOwnAsideName) {
    dir.Write("prefs.json", "broken one");
    Reopened();
    dir.Write("prefs.json", "broken two");
    Reopened();
    EXPECT_EQ(AsideFiles().size(), 2u);
}

TEST_F(PreferenceStoreTest, SaveKeepsThePreviousGoodFileAsBackup) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("levelIndex", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(ReadFile(BackupFile()).has_value()) << "no earlier file to back up";
    const std::optional<std::string> first = ReadFile(PrefsFile());
    store.SetInt("levelIndex", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadFile(BackupFile()), first);
}

TEST_F(PreferenceStoreTest, UnreadableFileIsRestoredFromTheBackup) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.str()));
        store.SetInt("levelIndex", 5);
        ASSERT_TRUE(store.Save());
        store.SetInt("levelIndex", 6);
        ASSERT_TRUE(store.Save());
    }
    dir.Write("prefs.json", "{\"levelIndex\":6,");
    LogCapture log;
    PreferenceStore restored = Reopened();
    EXPECT_EQ(restored.GetInt("levelIndex"), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "restored from the backup"));
    EXPECT_EQ(AsideFiles().size(), 1u);

    // The restored values are written back by the next Save, and the old backup is not replaced by nothing.
    ASSERT_TRUE(restored.Save());
    EXPECT_EQ(Reopened().GetInt("levelIndex"), 5);
    EXPECT_TRUE(ReadFile(BackupFile()).has_value());
}

TEST_F(PreferenceStoreTest, UnreadableBackupToo_StartsEmpty) {
    dir.Write("prefs.json", "{");
    dir.Write("prefs.json.bak", "}");
    LogCapture log;
    PreferenceStore store = Reopened();
    EXPECT_FALSE(store.HasKey("levelIndex"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "backup"));
    EXPECT_EQ(ReadFile(BackupFile()), "}") << "the backup is left for inspection";
}

TEST_F(PreferenceStoreTest, SaveFailureIsReportedAndRetried) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("levelIndex", 8);
    // A folder in the way of the file makes the write fail.
    std::filesystem::create_directories(PrefsFile() + "/blocker");
    LogCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot save the preference file"));
    std::filesystem::remove_all(PrefsFile());
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(Reopened().GetInt("levelIndex"), 8);
}

TEST(PreferenceStore, SaveWithoutOpenFailsAndKeepsTheValues) {
    PreferenceStore store;
    store.SetInt("a", 1);
    LogCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(store.GetInt("a"), 1);
}

TEST(PlayerPrefs, ForwardsToTheCurrentStore) {
    TempDir dir;
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    PlayerPrefs::SetStore(&store);
    PlayerPrefs::SetInt("levelIndex", 4);
    PlayerPrefs::SetString("saveData", "{}");
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetStore(nullptr);
    EXPECT_EQ(store.GetInt("levelIndex"), 4);
    EXPECT_FALSE(PlayerPrefs::HasKey("levelIndex"));

    ASSERT_TRUE(PlayerPrefs::Open(dir.str()));
    EXPECT_EQ(PlayerPrefs::GetInt("levelIndex"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("saveData"), "{}");
    PlayerPrefs::DeleteAll();
}

}  // namespace
