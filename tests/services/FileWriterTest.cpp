// Sequential asynchronous file writes: order, atomic replacement, failures and callbacks on the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/AtomicFile.h"
#include "services/FileWriter.h"
#include "support/TempDir.h"

using Oxnar::FileWriter;

namespace {

// Gives each test its own folder and writer. The folder is declared before the writer, so the
// writer is destroyed first and can finish its work while the folder object still exists.
class FileWriterTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }
    // Records each completion as its label plus "ok" or "error", with the thread it ran on.
    FileWriter::Callback Record(const std::string& label) {
        // The lambda captures the fixture, so it must run while the fixture lives. A null error
        // pointer means the write succeeded.
        return [this, label](const std::exception* error) {
            completions.push_back(label + (error ? ":error" : ":ok"));
            threads.push_back(std::this_thread::get_id());
        };
    }

    TempDir dir_;
    FileWriter writer_;
    std::vector<std::string> completions;
    std::vector<std::thread::id> threads;
};

TEST_F(FileWriterTest, QuickWritesToOnePathEndWithTheLastTextAndCompleteInOrder) {
    const std::string path = PathOf("a.json");
    writer_.SaveAsync(path, std::string("first"), Record("1"));
    writer_.SaveAsync(path, std::string("second"), Record("2"));
    // A write stays pending until its callback has run. Nothing has polled yet, so the count is 2
    // however fast the worker is.
    EXPECT_EQ(writer_.Pending(), 2u);
    writer_.WaitAll();

    EXPECT_EQ(completions, (std::vector<std::string>{"1:ok", "2:ok"}));
    EXPECT_EQ(ReadFile(path).value_or(""), "second");
    // The stored ids must equal the test's own thread, since WaitAll runs the callbacks on its
    // caller and not on the worker.
    for (auto id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(writer_.Pending(), 0u);
}

TEST_F(FileWriterTest, CallbacksWaitForThePollOfTheMainThread) {
    const std::string path = PathOf("b.txt");
    writer_.SaveAsync(path, std::string("text"), Record("1"));
    // However long the worker takes, nothing completes without a poll.
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The file may already exist here, so the empty list shows that finishing the write does not
    // by itself run the callback.
    EXPECT_TRUE(completions.empty());
    // Polling is repeated because the file can appear shortly before the worker hands over its
    // result. The limit is 200 rounds of 5 ms, about one second, so a lost completion fails the
    // test and does not hang it.
    for (int i = 0; i < 200 && completions.empty(); ++i) {
        writer_.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(completions, (std::vector<std::string>{"1:ok"}));
}

TEST_F(FileWriterTest, AFailedWriteReportsItsErrorAndTheQueueGoesOn) {
    // A folder stands where the file should be written, so the rename fails.
    std::filesystem::create_directories(PathOf("blocked"));
    std::string message;
    writer_.SaveAsync(PathOf("blocked"), std::string("x"), [&](const std::exception* error) {
        completions.push_back(error ? "1:error" : "1:ok");
        if (error)
            message = error->what();
    });
    // The parent folders do not exist, so this write fails for a different reason than the first
    // one, and the third write must still go through.
    writer_.SaveAsync(PathOf("missing/folder/c.txt"), std::string("x"), Record("2"));
    writer_.SaveAsync(PathOf("c.txt"), std::string("after"), Record("3"));
    writer_.WaitAll();

    EXPECT_EQ(completions, (std::vector<std::string>{"1:error", "2:error", "3:ok"}));
    EXPECT_NE(message.find("blocked"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(PathOf("c.txt")).value_or(""), "after");
    // No temporary files are left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        files += entry.is_regular_file() ? 1 : 0;
    // The one regular file is c.txt. "blocked" is a folder and is not counted, so a temporary file
    // left by either failed write would make the count 2.
    EXPECT_EQ(files, 1);
}

TEST_F(FileWriterTest, ACallbackMayQueueTheNextWriteAndBytesArriveUnchanged) {
    const std::vector<std::uint8_t> bytes{0, 1, 2, 255, '\n', 0};
    writer_.SaveAsync(PathOf("d.bin"), bytes, [&](const std::exception* error) {
        completions.push_back(error ? "1:error" : "1:ok");
        // This runs while WaitAll is delivering completions. WaitAll must notice the new write and
        // wait for it as well, or "2:ok" would be missing below.
        writer_.SaveAsync(PathOf("e.txt"), std::string("chained"), Record("2"));
    });
    writer_.WaitAll();

    EXPECT_EQ(completions, (std::vector<std::string>{"1:ok", "2:ok"}));
    const std::string stored = ReadFile(PathOf("d.bin")).value_or("");
    // The stored chars are converted back to unsigned bytes before comparing, so 255 matches where
    // char is signed. The zeros and the newline show that the data is not treated as text.
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), bytes);
    EXPECT_EQ(ReadFile(PathOf("e.txt")).value_or(""), "chained");
}

TEST_F(FileWriterTest, DestroyingTheWriterFinishesQueuedWrites) {
    {
        // The inner scope ends without WaitAll, so the destructor has to write both texts in
        // order. The null callbacks show that a caller may go without a completion.
        FileWriter writer;
        writer.SaveAsync(PathOf("f.txt"), std::string("1"), nullptr);
        writer.SaveAsync(PathOf("f.txt"), std::string("2"), nullptr);
    }
    EXPECT_EQ(ReadFile(PathOf("f.txt")).value_or(""), "2");
}

}  // namespace
