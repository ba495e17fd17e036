/*
 * Checks how Resources turns a name into a file under its root folder and loads the text, either
 * at once or through a request that the caller polls. The fixture moves the static root to a
 * temporary folder and puts the old one back afterwards. Tests write files there, look them up by
 * name and use LogCapture to see which failures are reported.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/TempDir.h"

namespace {

// Points the loader at a temporary assets folder for one test.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = Resources::Root();
        Resources::SetRoot(assets.str());
    }
    void TearDown() override { Resources::SetRoot(previousRoot_); }

    TempDir assets;

private:
    std::string previousRoot_;
};

TEST_F(ResourcesTest, FindsJsonThenTxtThenTheExactName) {
    assets.Write("LevelTables/Default.json", "json");
    assets.Write("LevelTables/Default.txt", "txt");
    assets.Write("Notes/Readme.txt", "notes");
    assets.Write("Sounds/hit.wav", "RIFF");
    EXPECT_EQ(Resources::LoadText("LevelTables/Default"), "json");
    EXPECT_EQ(Resources::LoadText("Notes/Readme"), "notes");
    EXPECT_EQ(Resources::LoadText("Sounds/hit.wav"), "RIFF");
    EXPECT_EQ(Resources::FullPath("LevelTables/Default"),
              (assets.path() / "LevelTables/Default.json").string());
    // The given endings are tried in turn: hit.ogg does not exist, so hit.wav is found.
    EXPECT_EQ(Resources::FullPath("Sounds/hit", {".ogg", ".wav"}),
              (assets.path() / "Sounds/hit.wav").string());
    EXPECT_TRUE(Resources::Exists("Notes/Readme"));
}

TEST_F(ResourcesTest, MissingResourceIsALoggedNone) {
    // Needed only to make Levels/Level01 a folder, which a lookup by exact name would otherwise
    // hit.
    assets.Write("Levels/Level01/part.json", "{}");
    LogCapture log;
    EXPECT_FALSE(Resources::LoadText("Levels/Missing").has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Resource not found: Levels/Missing"));
    // A folder is not a resource.
    EXPECT_FALSE(Resources::LoadText("Levels/Level01").has_value());
    EXPECT_FALSE(Resources::Exists("Levels/Missing"));
    // Cleared so that the count below covers TryLoadText alone, which tells of a missing file by
    // its empty result and logs no error.
    log.Clear();
    EXPECT_FALSE(Resources::TryLoadText("Levels/Missing").has_value());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(ResourcesTest, PathsThatLeaveTheRootAreRefused) {
    TempDir outside;
    outside.Write("secret.json", "secret");
    // Climbs out of the root and into the other folder, where the file exists, so that a refusal
    // is not mistaken for a missing file. This needs both temporary folders to share a parent.
    const std::string relative = "../" + std::filesystem::path(outside.str()).filename().string() + "/secret";
    // Levels/../../x goes down one level and up two, ending above the root. The backslash form is
    // refused as well, though to POSIX it is one plain file name.
    for (const std::string& path :
         {relative, std::string("Levels/../../x"), (outside.path() / "secret").string(), std::string(""),
          std::string("a\\..\\b")}) {
        LogCapture log;
        EXPECT_FALSE(Resources::LoadText(path).has_value()) << path;
        EXPECT_FALSE(Resources::FullPath(path).has_value()) << path;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "refused")) << path;
    }
    EXPECT_TRUE(Resources::IsSafePath("Levels/./Level01"));
    EXPECT_TRUE(Resources::IsSafePath("a..b/c"));
}

TEST_F(ResourcesTest, AsyncLoadIsPolledUntilDone) {
    assets.Write("EquipTables/Default.json", "table");
    std::shared_ptr<ResourceRequest> request = Resources::LoadTextAsync("EquipTables/Default");
    request->Wait();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), "table");
}

TEST_F(ResourcesTest, AsyncRequestsCompleteInOrderAndMissingOnesAreLoggedByThePoller) {
    assets.Write("a.json", "A");
    LogCapture log;
    // Odd numbers ask for the file that exists and even ones for the missing one, ten of each.
    std::vector<std::shared_ptr<ResourceRequest>> requests;
    for (int i = 0; i < 20; ++i)
        requests.push_back(Resources::LoadTextAsync(i % 2 ? "a" : "missing"));
    requests.back()->Wait();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        ASSERT_TRUE(requests[i]->IsDone()) << "an earlier request finishes first";
        EXPECT_EQ(requests[i]->Result().has_value(), i % 2 == 1);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 10u) << "one line per missing request";
    requests[0]->IsDone();
    EXPECT_EQ(log.Count(LogLevel::Error), 10u) << "and only once";
}

TEST_F(ResourcesTest, AsyncRefusedPathIsDoneAtOnce) {
    LogCapture log;
    std::shared_ptr<ResourceRequest> request = Resources::LoadTextAsync("../x");
    // No Wait comes first: a refused path is settled before LoadTextAsync returns.
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Result().has_value());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
