/*
 * Writes, replaces and reads real files in a temporary folder to pin down what callers may rely
 * on. A write either replaces the whole target or fails with the old content intact, and in both
 * cases the folder listing shows no stray temporary file. Reads are checked for missing paths,
 * folders, special files and size limits. Each test makes its own TempDir, so the listings hold
 * just what that test created.
 */
#include "platform/AtomicFile.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

// Names of the entries directly in a folder.
std::vector<std::string> Entries(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename());
    return names;
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = (dir.path() / "a.json").string();
    ASSERT_TRUE(WriteFileAtomic(path, std::string(10000, 'x')));
    // The second text is far shorter than the first 10000 bytes, so overwriting in place without
    // truncation would leave a tail of x characters.
    ASSERT_TRUE(WriteFileAtomic(path, "short"));
    EXPECT_EQ(ReadFile(path), "short");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.json"});
}

TEST(AtomicFile, KeepsBinaryDataAndEmptyFiles) {
    TempDir dir;
    // The explicit length of 4 is needed: built from the literal alone, the string would end at
    // the zero byte and hold just "a".
    const std::string data("a\0b\xff", 4);
    ASSERT_TRUE(WriteFileAtomic((dir.path() / "bin").string(), data));
    EXPECT_EQ(ReadFile((dir.path() / "bin").string()), data);
    ASSERT_TRUE(WriteFileAtomic((dir.path() / "bin").string(), ""));
    EXPECT_EQ(ReadFile((dir.path() / "bin").string()), "");
}

TEST(AtomicFile, FailedReplaceLeavesTheOldContentAndNoTemporaryFile) {
    TempDir dir;
    // A non-empty folder cannot be replaced by a file: the rename fails after the data was written.
    dir.Write("target/keep.txt", "old");
    std::string error;
    EXPECT_FALSE(WriteFileAtomic((dir.path() / "target").string(), "new", &error));
    // The wording tells the stages apart: "cannot replace" means the final rename failed, "cannot
    // create" that no temporary file could be opened.
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_EQ(ReadFile((dir.path() / "target/keep.txt").string()), "old");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"target"});
}

TEST(AtomicFile, MissingFolderIsAnErrorNotACrash) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomic((dir.path() / "no/such/folder/f").string(), "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    // The error argument may be left out, and the failure is then reported by the result alone.
    EXPECT_FALSE(WriteFileAtomic((dir.path() / "no/such/folder/f").string(), "x"));
}

TEST(AtomicFile, ReadOfMissingFileOrFolderIsNone) {
    TempDir dir;
    EXPECT_FALSE(ReadFile((dir.path() / "missing").string()).has_value());
    EXPECT_FALSE(ReadFile(dir.str()).has_value());
}

TEST(AtomicFile, ReadsOnlyRegularFilesAndNoMoreThanItMay) {
    TempDir dir;
    dir.Write("ten", "0123456789");
    const std::string ten = (dir.path() / "ten").string();
    EXPECT_EQ(ReadRegularFile(ten, 10).text, "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused, not cut short,
    // with 9.
    EXPECT_EQ(ReadRegularFile(ten, 9).status, FileReadStatus::TooLarge);
    EXPECT_FALSE(ReadFile(ten, 9).has_value());
    EXPECT_EQ(ReadRegularFile((dir.path() / "none").string()).status, FileReadStatus::Missing);
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Each returns at once: a fifo is not waited on, a device is not read for ever.
    const std::pair<std::string, const char*> refused[] = {
        {dir.str(), "is a folder"}, {fifo, "is a fifo"}, {"/dev/zero", "is a device"}};
    for (const auto& [path, why] : refused) {
        const FileRead r = ReadRegularFile(path);
        EXPECT_EQ(r.status, FileReadStatus::Unreadable) << path;
        EXPECT_EQ(r.error, why);
    }
}

}  // namespace
