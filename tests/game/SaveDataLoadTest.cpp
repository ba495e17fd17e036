// The game controller's reading and writing of the stored save text.
#include <gtest/gtest.h>

#include "game/Main.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "support/TempDir.h"

namespace {

// Each test gets an empty scene, a preferences store in a temporary directory of its own, and one
// Main component. The store is opened before Main is added, so whatever Main reads comes from this
// test's directory.
class SaveDataLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        PlayerPrefs::Open(data_.str());
        main_ = GameObject::Create("Game")->AddComponent<Main>();
    }
    void TearDown() override { SceneManager::Reset(); }
    TempDir data_;
    Main* main_ = nullptr;
};

TEST_F(SaveDataLoadTest, StoredCompactTextLoads) {
    PlayerPrefs::SetString(
        "saveData",
        R"({"usingSwordName":"Katana","usingBladeMaterialName":"RedBlade","usingHelmetName":"",)"
        R"("unlockedSwordNames":["DefaultSword","Katana"],"unlockedBladeMaterialNames":["BlueBlade","RedBlade"],)"
        R"("unlockedHelmetNames":[]})");
    main_->LoadSaveData();
    EXPECT_EQ(main_->saveData().UsingSwordName(), "Katana");
    EXPECT_EQ(main_->saveData().UsingBladeMaterialName(), "RedBlade");
    EXPECT_TRUE(main_->saveData().IsUnlockedSword("Katana"));
}

TEST_F(SaveDataLoadTest, BrokenOrEmptyTextGivesANewRecordAndKeepsTheText) {
    // One case for each kind of bad input: nothing stored, text that is not JSON, JSON whose top
    // level is an array, and an object with a number where a list of names belongs.
    for (const char* text : {"", "not json at all", "[1,2]", "{\"unlockedSwordNames\": 7}"}) {
        SCOPED_TRACE(text);
        PlayerPrefs::SetString("saveData", text);
        LogCapture capture;
        main_->LoadSaveData();
        EXPECT_EQ(main_->saveData().UsingSwordName(), "DefaultSword");
        EXPECT_EQ(main_->saveData().UsingBladeMaterialName(), "BlueBlade");
        EXPECT_TRUE(main_->saveData().IsUnlockedSword("DefaultSword"));
        // Empty text is the ordinary first start, so the log is checked only for the three texts
        // that hold something.
        if (*text) {
            EXPECT_TRUE(capture.Contains(LogLevel::Info, std::string("[SaveData]\n") + text));
            EXPECT_GT(capture.Count(LogLevel::Error), 0u);
        }
        // The broken text stays until the next save overwrites it.
        EXPECT_EQ(PlayerPrefs::GetString("saveData", ""), text);
    }
}

TEST_F(SaveDataLoadTest, SaveWritesTheIndentedFormThatLoadsBack) {
    main_->LoadSaveData();
    main_->mutableSaveData().UnlockSword("Katana");
    // The empty second name leaves the blade material as it is.
    main_->mutableSaveData().EquipSword("Katana", "");
    main_->SaveSaveData();
    std::string stored = PlayerPrefs::GetString("saveData", "");
    // The line break and the four spaces are part of the searched text, so the compact form would
    // not match.
    EXPECT_NE(stored.find("\n    \"usingSwordName\": \"Katana\""), std::string::npos) << stored;
    PlayerPrefs::Open(data_.str());  // read back from disk
    main_->LoadSaveData();
    EXPECT_EQ(main_->saveData().UsingSwordName(), "Katana");
}

}  // namespace
