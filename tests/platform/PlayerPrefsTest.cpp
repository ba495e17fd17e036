/*
 * Exercises PreferenceStore against real files in a temporary folder, then PlayerPrefs as a static
 * front for one store. A typical test opens a store, sets values, saves, and opens a second store
 * through Reopened to see what reached the disk. Others first plant a broken, unreadable or
 * oversized file and check the log, the files left behind and whether saving is still allowed. A
 * store holds its folder while it is open, so the lifetime of each one matters: a store opened
 * while another lives can read but not save.
 */
#include "platform/PlayerPrefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "support/TempDir.h"
#include "support/Unreadable.h"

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
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. What follows the prefix, the part that tells two aside files apart, is ignored.
        for (const std::string& n : Entries(dir))
            if (n.rfind("prefs.json.corrupt-", 0) == 0)
                names.push_back(n);
        return names;
    }

    // Opens a fresh store on the same folder, which sees only what is on disk. Open returns true
    // even if the file is broken, unreadable or held by another store, so callers judge those
    // cases by the log and SavingEnabled. When the result is not kept, the store is destroyed at
    // the end of the statement and lets the folder go.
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
    // A number kept as text shows that reading does not convert: a value must be asked for by the
    // type it was written with.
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
    // The first store is still open, but a second may read the folder without owning it, so this
    // shows the disk as it is at this moment.
    EXPECT_FALSE(Reopened().HasKey("levelIndex"));
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(Reopened().HasKey("levelIndex"));
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllAreSaved) {
    {
        // The inner scope closes this store before Reopened runs, so that the next one owns the
        // folder and its own Save can succeed.
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.str()));
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.DeleteKey("a");
        EXPECT_FALSE(store.HasKey("a"));
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore back = Reopened();
    EXPECT_FALSE(back.HasKey("a"));
    EXPECT_EQ(back.GetInt("b"), 2);
    back.DeleteAll();
    ASSERT_TRUE(back.Save());
    EXPECT_FALSE(Reopened().HasKey("b"));
}

TEST_F(PreferenceStoreTest, OutOfRangeAndForeignValuesGiveTheDefaultAndAreLoggedOnce) {
    // 3000000000 and -3000000000 lie beyond the 32-bit range of about 2.1 billion either way. 5.0
    // equals a whole number, yet it is refused because it is written as a float.
    dir.Write("prefs.json", R"({"big":3000000000,"neg":-3000000000,"f":1.5,"list":[1],"ok":-7,)"
                            R"("s":"5","whole":5.0,"huge":1e30,"yes":true,"none":null,"num":12})");
    LogCapture log;
    PreferenceStore store = Reopened();
    // Each pair is a key and its value as the log must show it. 1e30 comes back as 1e+30, so the
    // message does not quote the file's own spelling.
    const std::pair<const char*, const char*> ints[] = {{"big", "3000000000"}, {"neg", "-3000000000"},
                                                        {"f", "1.5"},          {"s", "\"5\""},
                                                        {"whole", "5.0"},      {"huge", "1e+30"},
                                                        {"yes", "true"},       {"none", "null"}};
    for (const auto& [key, shown] : ints) {
        EXPECT_EQ(store.GetInt(key, 1), 1) << key;
        EXPECT_TRUE(log.Contains(LogLevel::Error, fmt::format("Preference \"{}\" in {} holds {} (", key,
                                                              PrefsFile(), shown)))
            << key;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a 32-bit integer; using 1"));
    EXPECT_EQ(store.GetString("list", "d"), "d");
    EXPECT_EQ(store.GetString("num", "d"), "d");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"num\" in " + PrefsFile() + " holds 12 (number), not a string"));
    // Eight int keys plus list and num make 10 errors. This count is the baseline for showing that
    // the reads below add none.
    const std::size_t errors = log.Count(LogLevel::Error);
    EXPECT_EQ(errors, std::size(ints) + 2);
    EXPECT_EQ(store.GetInt("s", 1), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), errors) << "once per key";
    EXPECT_EQ(store.GetInt("ok"), -7);
    EXPECT_EQ(store.GetInt("missing", 3), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), errors) << "a good or an absent value is not logged";
}

struct CorruptCase {
    const char* name;
    // A std::string, because a case may hold a zero byte, as Garbage does with its explicit length
    // of 3.
    std::string text;
};

// Adds a CorruptCase parameter to the folder fixture, so the one test body runs for each kind of
// broken text listed below it.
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
    // An ASSERT, since aside[0] is read next and indexing an empty vector is undefined.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile((dir.path() / aside[0]).string()), GetParam().text);
    EXPECT_TRUE(log.Contains(aside[0]));

    // The game goes on and can save again.
    store.SetInt("levelIndex", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Reopened().GetInt("levelIndex"), 1);
}

// An empty file counts as corrupt, not as a store without values. DeepNesting opens 100000 arrays
// and closes none: a parser that recurses once per level without a bound would overflow the stack
// on it instead of reporting an error.
INSTANTIATE_TEST_SUITE_P(Cases, CorruptPreferenceFile,
                         ::testing::Values(CorruptCase{"Truncated", R"({"levelIndex":3,"saveData":"{\"us)"},
                                           CorruptCase{"Empty", ""},
                                           CorruptCase{"Garbage", std::string("\0\xff\x01", 3)},
                                           CorruptCase{"NotAnObject", "[1,2,3]"},
                                           CorruptCase{"DeepNesting", std::string(100000, '[')}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PreferenceStoreTest, SecondCorruptFileGetsItsOwnAsideName) {
    dir.Write("prefs.json", "broken one");
    // The store is gone at the semicolon, so the folder is free again when the next one opens. The
    // second aside name has to differ from the first, or one broken file would overwrite the
    // other.
    Reopened();
    dir.Write("prefs.json", "broken two");
    Reopened();
    EXPECT_EQ(AsideFiles().size(), 2u);
}

// The backup trails by one save: the file about to be replaced becomes the backup. After saving 1
// and then 2, the backup holds the bytes that had 1.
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
        // Two saves are needed: the first creates the file with 5, and the second turns that into
        // the backup while writing 6.
        store.SetInt("levelIndex", 6);
        ASSERT_TRUE(store.Save());
    }
    // Cut off after the comma, the main file no longer parses. Its 6 is lost, and the 5 in the
    // backup is what the store comes up with.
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

// The fallback ends with the backup: if that does not parse either, the store opens without
// values, logs an error about the backup and leaves it in place.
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
    // Opened before the folder gets in the way. Had it been there at open, saving would have been
    // switched off, as the Folder case of UnreadablePreferenceFile shows, and the retry below
    // could not succeed.
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("levelIndex", 8);
    // A folder in the way of the file makes the write fail.
    std::filesystem::create_directories(PrefsFile() + "/blocker");
    LogCapture log;
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot save the preference file"));
    std::filesystem::remove_all(PrefsFile());
    // The values stayed in memory through the failed attempt, so the same store saves them without
    // a new SetInt.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(Reopened().GetInt("levelIndex"), 8);
}

// Ways a preference file can be there and yet not be readable.
struct UnreadableCase {
    const char* name;
    // Runs before the store opens and expects nothing at path yet: mkfifo and create_symlink fail
    // on a name that is taken.
    std::function<void(const std::string& path)> make;
};

void MakeFolder(const std::string& path) {
    std::filesystem::create_directories(path + "/inside");
}
// A plain open of a fifo for reading blocks until a writer comes, which is what this case
// provokes. ASSERT_EQ leaves only this helper when it fails, and it needs the void return type.
void MakeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}
// Reading /dev/zero never reaches an end, so a loader that reads until end of file would not
// return. The link leads to a character device and not to a regular file.
void MakeDevice(const std::string& path) {
    std::filesystem::create_symlink("/dev/zero", path);
}
void MakeNoPermission(const std::string& path) {
    // The text is valid and is written before the permissions go, so access alone is what stands
    // between the store and the 9.
    std::ofstream(path) << R"({"levelIndex":9})";
    std::filesystem::permissions(path, std::filesystem::perms::none);
}

// What is at path: its type and, for a regular file, its bytes.
std::string Fingerprint(const std::string& path) {
    // symlink_status does not follow links, so the device case prints as a link and its endless
    // content is not read. A fifo is not opened either, which could block. With the error code, a
    // missing path gets a type number of its own instead of an exception.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    std::string print = std::to_string(static_cast<int>(status.type()));
    if (status.type() == std::filesystem::file_type::regular) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces stand for the end-of-stream iterator, so this reads the whole file.
        print += ":" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return print;
}

class UnreadablePreferenceFile : public PreferenceStoreTest,
                                 public ::testing::WithParamInterface<UnreadableCase> {};

// Not corrupt: nothing was read. Both files stay as they are and the store does not save over them.
TEST_P(UnreadablePreferenceFile, LeavesBothFilesAloneAndDoesNotSave) {
    // The backup is sound, yet its 4 must not be loaded: restoring is for a main file that was
    // read and found broken, not for one that could not be read.
    dir.Write("prefs.json.bak", R"({"levelIndex":4})");
    GetParam().make(PrefsFile());
    const std::string mainBefore = Fingerprint(PrefsFile());
    const std::string backupBefore = Fingerprint(BackupFile());
    LogCapture log;
    PreferenceStore store;
    // A fifo with no writer must not hold the start. Should the open wait on it anyway, a writer opening
    // the fifo lets it go on, so the test fails instead of hanging.
    auto open = std::async(std::launch::async, [&] {
        // Created inside the lambda so that it lives on the thread that calls Open, for as long as
        // the call lasts.
        UnreadableForThisThread unreadable;
        return store.Open(dir.str());
    });
    if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // O_NONBLOCK keeps this rescue from hanging in turn: opening a fifo for writing that way
        // fails at once if nobody has it open for reading.
        ADD_FAILURE() << "opening the store waits on the fifo";
        ::close(::open(PrefsFile().c_str(), O_WRONLY | O_NONBLOCK));
    }
    // get returns only once Open has finished, so from here on the store is used by this thread
    // alone.
    EXPECT_TRUE(open.get());
    EXPECT_FALSE(store.SavingEnabled());
    EXPECT_TRUE(log.Contains(LogLevel::Error, PrefsFile())) << "the error names the file";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not saved"));
    EXPECT_FALSE(store.HasKey("levelIndex"));
    store.SetInt("levelIndex", 1);
    // Refused although no other store holds the folder: the unread file may contain values this
    // store knows nothing of, and a save would replace them.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_EQ(Fingerprint(PrefsFile()), mainBefore);
    EXPECT_EQ(Fingerprint(BackupFile()), backupBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePreferenceFile,
                         ::testing::Values(UnreadableCase{"Folder", MakeFolder}, UnreadableCase{"Fifo", MakeFifo},
                                           UnreadableCase{"Device", MakeDevice},
                                           UnreadableCase{"NoPermission", MakeNoPermission}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PreferenceStoreTest, AFileTooLargeForPreferencesIsCorruptAndNotReadIntoMemory) {
    // Six bytes of JSON before the letters and two after them put the file 8 bytes over the limit.
    // The text is well formed, so its size alone makes it corrupt.
    dir.Write("prefs.json", "{\"a\":\"" + std::string(PreferenceStore::kMaxFileBytes, 'x') + "\"}");
    LogCapture log;
    PreferenceStore store = Reopened();
    // Unlike an unreadable file, this one is moved aside, so nothing is left to be overwritten and
    // saving stays on.
    EXPECT_TRUE(store.SavingEnabled());
    EXPECT_EQ(AsideFiles().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "larger than"));
}

TEST_F(PreferenceStoreTest, ASecondStoreOnTheFolderReadsButDoesNotSave) {
    PreferenceStore first;
    ASSERT_TRUE(first.Open(dir.str()));
    first.SetInt("levelIndex", 5);
    ASSERT_TRUE(first.Save());
    const std::string saved = Fingerprint(PrefsFile());
    {
        LogCapture log;
        // Both stores live in one process, so the hold on the folder must work between them too. A
        // POSIX record lock would not, since it belongs to the process as a whole.
        PreferenceStore second = Reopened();
        EXPECT_EQ(second.GetInt("levelIndex"), 5);
        EXPECT_FALSE(second.SavingEnabled());
        EXPECT_NE(second.NotSavingReason().find("in use"), std::string::npos) << second.NotSavingReason();
        EXPECT_TRUE(log.Contains(LogLevel::Error, "in use by another instance"));
        second.SetInt("levelIndex", 4);
        EXPECT_FALSE(second.Save());
        EXPECT_EQ(Fingerprint(PrefsFile()), saved);
    }
    // The second store has closed by now, and that must not have taken the folder away from the
    // first.
    first.SetInt("levelIndex", 6);
    EXPECT_TRUE(first.Save());
    first = PreferenceStore();  // closes it, which releases the folder
    PreferenceStore next = Reopened();
    EXPECT_TRUE(next.SavingEnabled());
    EXPECT_EQ(next.GetInt("levelIndex"), 6);
}

// A pid that no process has now: a child that has ended.
long EndedPid() {
    // The child leaves through _exit, which skips the exit handlers and stream buffers it
    // inherited. waitpid then reaps it; until that happens the pid still belongs to a zombie and
    // counts as taken.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(PreferenceStoreTest, TemporaryFilesOfUnfinishedWritesAreRemovedAtOpen) {
    const std::string dead = std::to_string(EndedPid());
    // The parent of the test process stands in for another writer that is still running.
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> stale = {"prefs.json.tmp." + dead + ".0", "prefs.json.bak.tmp." + dead + ".3"};
    const std::vector<std::string> ofARunningProcess = {"prefs.json.tmp." + alive + ".7"};
    // These survive with or without the lock: a pid that is not a number, a name with a part
    // missing, another file's temporary, and the preference file itself.
    const std::vector<std::string> others = {"prefs.json.tmp.x.1", "prefs.json.tmp.12", "other.json.tmp." + dead + ".0",
                                             "prefs.json"};
    auto present = [&](const std::string& name) { return std::filesystem::exists(dir.path() / name); };

    // Without the folder's lock another writer may be running: only files of ended processes go.
    PreferenceStore holder = Reopened();
    // Written after holder has opened, since its own open would have cleared them away.
    for (const auto& names : {stale, ofARunningProcess, others})
        for (const std::string& name : names)
            dir.Write(name, "{}");
    // This store cannot get the lock while holder lives, so it has to judge each file by whether
    // its pid still runs.
    Reopened();
    for (const std::string& name : stale)
        EXPECT_FALSE(present(name)) << name;
    for (const std::string& name : ofARunningProcess)
        EXPECT_TRUE(present(name)) << name;

    // Holding the lock, no writer of these files can be running: every one is stale.
    holder = PreferenceStore();
    // The pass above deleted these two, so they are written again. With the running process's file
    // still in place, that makes the 3 removals the log reports below.
    for (const std::string& name : stale)
        dir.Write(name, "{}");
    LogCapture log;
    PreferenceStore store = Reopened();
    for (const auto& names : {stale, ofARunningProcess})
        for (const std::string& name : names)
            EXPECT_FALSE(present(name)) << name;
    for (const std::string& name : others)
        EXPECT_TRUE(present(name)) << name;
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Removed 3 unfinished temporary preference file(s)"));
}

TEST_F(PreferenceStoreTest, AStoreInMemoryStartsEmptySavesWithoutTheDiskAndLetsTheFolderGo) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.str()));
    store.SetInt("levelIndex", 5);
    ASSERT_TRUE(store.Save());
    const std::string saved = Fingerprint(PrefsFile());
    const std::vector<std::string> files = Entries(dir);

    // Switching an open store to memory drops its values and its hold on the folder, while the
    // files stay as they were.
    store.OpenInMemory();
    EXPECT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.HasKey("levelIndex"));
    store.SetInt("levelIndex", 9);
    LogCapture log;
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(store.GetInt("levelIndex"), 9);
    EXPECT_EQ(Fingerprint(PrefsFile()), saved);
    // Comparing the folder's entries catches a stray new file that the fingerprint of prefs.json
    // would miss.
    EXPECT_EQ(Entries(dir), files);
    // The folder is free again: another store there saves.
    PreferenceStore next = Reopened();
    EXPECT_TRUE(next.SavingEnabled());
    EXPECT_EQ(next.GetInt("levelIndex"), 5);
}

TEST(PreferenceStore, SaveWithoutOpenFailsAndKeepsTheValues) {
    PreferenceStore store;
    // Setting and reading work without a folder; only Save needs one.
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
    // Detaches the local store, which PlayerPrefs knows only by pointer, before it goes out of
    // scope. With none attached, HasKey below finds nothing.
    PlayerPrefs::SetStore(nullptr);
    EXPECT_EQ(store.GetInt("levelIndex"), 4);
    EXPECT_FALSE(PlayerPrefs::HasKey("levelIndex"));

    // The local store still holds the folder, so this one can read the saved values but could not
    // save over them.
    ASSERT_TRUE(PlayerPrefs::Open(dir.str()));
    EXPECT_EQ(PlayerPrefs::GetInt("levelIndex"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("saveData"), "{}");
    // Clears the values held by the static front, so that later tests do not find them.
    PlayerPrefs::DeleteAll();
}

}  // namespace
