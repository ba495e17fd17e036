// Every kind of save, interrupted at every step of every file it writes, by a crash (the process ends there)
// or by an I/O error (a full disk part-way through the data): the next start finds the old value or the new
// one, never neither and never a store it has to repair.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Time.h"
#include "services/FileWriter.h"
#include "services/FirebaseWrapper.h"
#include "services/SystemService.h"
#include "support/TempDir.h"

using Oxnar::FileWriter;
using Oxnar::FirebaseWrapper;
using Oxnar::HyperCasual::SystemService;

namespace {

enum class Fault { Crash, IoError };

// Where a save is interrupted: the step of the n-th atomic file write it makes (1-based).
struct Interruption {
    int write = 1;
    AtomicWriteStep step = AtomicWriteStep::Create;
};

const AtomicWriteStep kSteps[] = {
    AtomicWriteStep::Create, AtomicWriteStep::Write,  AtomicWriteStep::PartWritten, AtomicWriteStep::Sync,
    AtomicWriteStep::Close,  AtomicWriteStep::Rename, AtomicWriteStep::FolderSynced};

const char* StepName(AtomicWriteStep step) {
    switch (step) {
        case AtomicWriteStep::Create:
            return "create";
        case AtomicWriteStep::Write:
            return "write";
        case AtomicWriteStep::PartWritten:
            return "part written (full disk)";
        case AtomicWriteStep::Sync:
            return "sync";
        case AtomicWriteStep::Close:
            return "close";
        case AtomicWriteStep::Rename:
            return "rename";
        case AtomicWriteStep::FolderSynced:
            return "folder synced";
    }
    return "?";
}

// How the child running a save ended.
enum class Outcome { NotReached, Crashed, Failed, Completed };

constexpr int kExitNotReached = 0;
constexpr int kExitCrashed = 40;
constexpr int kExitFailed = 41;
constexpr int kExitCompleted = 42;

// Starts what saves (unarmed) and returns the save, which tells whether it reported success.
using Start = std::function<std::function<bool()>()>;

// Runs the save in a child process with the fault armed at the interruption. A crash ends the child at once,
// as a power loss would, without running any destructor.
Outcome RunInterrupted(const Start& start, Interruption at, Fault fault) {
    ::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::function<bool()> save = start();
        int writes = 0;
        bool fired = false;
        SetAtomicWriteFaultHook([&](AtomicWriteStep step, const std::string&) {
            if (step == AtomicWriteStep::Create)
                ++writes;
            if (writes != at.write || step != at.step)
                return true;
            fired = true;
            if (fault == Fault::Crash)
                ::_exit(kExitCrashed);
            return false;
        });
        const bool ok = save();
        ::_exit(!fired ? kExitNotReached : ok ? kExitCompleted : kExitFailed);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) {
        ADD_FAILURE() << "the save itself crashed (signal " << WTERMSIG(status) << ")";
        return Outcome::Crashed;
    }
    switch (WEXITSTATUS(status)) {
        case kExitCrashed:
            return Outcome::Crashed;
        case kExitFailed:
            return Outcome::Failed;
        case kExitCompleted:
            return Outcome::Completed;
        case kExitNotReached:
            return Outcome::NotReached;
        default:
            ADD_FAILURE() << "the save ended with exit code " << WEXITSTATUS(status);
            return Outcome::Crashed;
    }
}

// Calls check(at, fault, outcome) for every step of every write that save makes, with both kinds of fault.
// prepare restores the old state before each run. Returns the number of files the save wrote.
int ForEveryInterruption(const std::function<void()>& prepare, const Start& start,
                         const std::function<void(Interruption, Fault, Outcome)>& check) {
    int writesSeen = 0;
    for (int write = 1;; ++write) {
        bool reached = false;
        for (AtomicWriteStep step : kSteps) {
            for (Fault fault : {Fault::Crash, Fault::IoError}) {
                prepare();
                const Interruption at{write, step};
                const Outcome outcome = RunInterrupted(start, at, fault);
                if (outcome == Outcome::NotReached)
                    continue;
                reached = true;
                SCOPED_TRACE(testing::Message() << "write " << write << ", " << StepName(step) << ", "
                                                << (fault == Fault::Crash ? "crash" : "I/O error"));
                check(at, fault, outcome);
            }
        }
        if (!reached)
            break;
        writesSeen = write;
    }
    return writesSeen;
}

// Names of the files in a folder.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename());
    return names;
}

// The error lines of a log about the stored records: an unreadable preference file or service record.
std::string RepairLines(const LogCapture& log) {
    std::string text;
    for (const LogCapture::Line& line : log.Lines()) {
        const bool stored = line.message.find("reference") != std::string::npos ||
                            line.message.find("service record") != std::string::npos;
        if (line.level >= LogLevel::Error && stored)
            text += line.message + "\n";
    }
    return text;
}

bool HasAsideFile(const std::string& folder) {
    for (const std::string& name : Entries(folder))
        if (name.find(".corrupt-") != std::string::npos)
            return true;
    return false;
}

class CrashSafeSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderrEnabled(false);
        App::Routines().StopAll();
        Time::Reset();
        Application::SetPersistentDataPath(data_.str());
    }
    void TearDown() override {
        SetAtomicWriteFaultHook(nullptr);
        App::Routines().StopAll();
        PlayerPrefs::SetStore(nullptr);
        Application::SetPersistentDataPath("");
        Log::SetStderrEnabled(true);
    }

    // An empty folder holding one good preference file, written twice so that a backup exists too.
    void PreparePrefs(const std::function<void(PreferenceStore&)>& fill) {
        std::filesystem::remove_all(prefs_.path());
        std::filesystem::create_directories(prefs_.path());
        PreferenceStore store;
        ASSERT_TRUE(store.Open(prefs_.str()));
        store.SetString("marker", "first");
        ASSERT_TRUE(store.Save());
        fill(store);
        ASSERT_TRUE(store.Save());
    }

    // Opens the preference folder as the next start does; the store must need no repair.
    void ExpectWholeStore(PreferenceStore& store) {
        LogCapture log;
        ASSERT_TRUE(store.Open(prefs_.str()));
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "the store had to be repaired";
        EXPECT_FALSE(HasAsideFile(prefs_.str()));
        EXPECT_TRUE(store.HasKey("marker"));
    }

    // Whether the value must already be the new one: the save reported success, or the process ended after
    // the file that holds the value (the last write) was renamed into place.
    static bool MustBeNew(Interruption at, int lastWrite, Outcome outcome) {
        return outcome == Outcome::Completed ||
               (at.write == lastWrite && at.step == AtomicWriteStep::FolderSynced);
    }

    TempDir data_;
    TempDir prefs_;
};

TEST_F(CrashSafeSaveTest, PreferenceFileKeepsTheOldOrTheNewValue) {
    auto prepare = [&] { PreparePrefs([](PreferenceStore& s) { s.SetInt("levelIndex", 1); }); };
    auto start = [&]() -> std::function<bool()> {
        return [&] {
            PreferenceStore store;
            store.Open(prefs_.str());
            store.SetInt("levelIndex", 2);
            return store.Save();
        };
    };
    // Save writes the backup first, then the file itself.
    const int lastWrite = 2;
    const int writes = ForEveryInterruption(prepare, start, [&](Interruption at, Fault, Outcome outcome) {
        PreferenceStore store;
        ExpectWholeStore(store);
        const int value = store.GetInt("levelIndex", -1);
        EXPECT_TRUE(value == 1 || value == 2) << "neither the old nor the new value: " << value;
        if (MustBeNew(at, lastWrite, outcome)) {
            EXPECT_EQ(value, 2);
        }
        if (outcome == Outcome::Failed && at.write == lastWrite && at.step != AtomicWriteStep::FolderSynced) {
            EXPECT_EQ(value, 1) << "a save that reported failure changed the file";
        }
        // The next save works whatever happened before.
        store.SetInt("levelIndex", 3);
        ASSERT_TRUE(store.Save());
        PreferenceStore again;
        ASSERT_TRUE(again.Open(prefs_.str()));
        EXPECT_EQ(again.GetInt("levelIndex"), 3);
    });
    EXPECT_EQ(writes, lastWrite);
}

class NullAnalyticsSdk : public IAnalyticsSdk {
public:
    void CheckDependenciesAsync(std::function<void(DependencyStatus)>) override {}
    void Poll() override {}
    void LogEvent(const std::string&) override {}
    void LogEvent(const std::string&, const std::vector<Parameter>&) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
};

// A started system service reading the service record from the preference folder.
struct StartedService {
    explicit StartedService(const std::string& folder) {
        store.Open(folder);
        PlayerPrefs::SetStore(&store);
        service.SetAnalyticsSdk(std::make_unique<NullAnalyticsSdk>());
        service.ManualStart({}, nullptr);
    }
    ~StartedService() {
        App::Routines().StopAll();
        PlayerPrefs::SetStore(nullptr);
    }
    PreferenceStore store;
    SystemService service;
};

TEST_F(CrashSafeSaveTest, ServiceRecordKeepsTheOldOrTheNewValue) {
    std::string firstOpenTime;
    auto prepare = [&] {
        std::filesystem::remove_all(prefs_.path());
        std::filesystem::create_directories(prefs_.path());
        {
            // The first start creates the record (vibration on); a second save leaves a backup beside it.
            StartedService first(prefs_.str());
            ASSERT_NE(first.service.ServiceRecord(), nullptr);
            ASSERT_TRUE(first.service.ServiceRecord()->vibrationEnabled);
            firstOpenTime = first.service.ServiceRecord()->firstOpenTime;
            first.store.SetString("marker", "first");
            ASSERT_TRUE(first.store.Save());
        }
        App::Routines().StopAll();
    };
    // The record's save writes the backup, then the file.
    const int lastWrite = 2;
    // The child stays in its started state until it ends, so only the record's own save is interrupted.
    std::unique_ptr<StartedService> running;
    auto start = [&]() -> std::function<bool()> {
        running = std::make_unique<StartedService>(prefs_.str());
        return [&] {
            LogCapture log;
            running->service.SetEnableVibration(false);
            return !log.Contains(LogLevel::Error, "Cannot save the preference file");
        };
    };
    const int writes = ForEveryInterruption(prepare, start, [&](Interruption at, Fault, Outcome outcome) {
        LogCapture log;
        StartedService next(prefs_.str());
        EXPECT_EQ(RepairLines(log), "") << "the store was repaired";
        EXPECT_FALSE(HasAsideFile(prefs_.str()));
        const SystemService::SaveData* record = next.service.ServiceRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(next.service.FirstAccess()) << "the stored record was lost";
        EXPECT_EQ(record->firstOpenTime, firstOpenTime);
        if (MustBeNew(at, lastWrite, outcome)) {
            EXPECT_FALSE(record->vibrationEnabled);
        }
    });
    EXPECT_EQ(writes, lastWrite);
}

TEST_F(CrashSafeSaveTest, FileWriterKeepsTheOldOrTheNewCache) {
    const std::string path = (prefs_.path() / FirebaseWrapper::kCacheFileName).string();
    auto cacheText = [](const std::string& value) {
        FirebaseWrapper::ConfigData data;
        data.items.push_back({"interval", value});
        return JsonUtility::ToJson(data, true);
    };
    auto prepare = [&] {
        std::filesystem::remove_all(prefs_.path());
        std::filesystem::create_directories(prefs_.path());
        ASSERT_TRUE(WriteFileAtomic(path, cacheText("old")));
    };
    auto start = [&]() -> std::function<bool()> {
        return [&] {
            FileWriter writer;
            bool ok = false;
            writer.SaveAsync(path, cacheText("new"),
                             [&](const std::exception* error) { ok = error == nullptr; });
            writer.WaitAll();
            return ok;
        };
    };
    const int writes =
        ForEveryInterruption(prepare, start, [&](Interruption at, Fault fault, Outcome outcome) {
            if (fault == Fault::IoError) {
                EXPECT_EQ(Entries(prefs_.str()), std::vector<std::string>{FirebaseWrapper::kCacheFileName})
                    << "a failed write left its temporary file";
            }
            LogCapture log;
            FileWriter writer;
            FirebaseWrapper wrapper(writer, path, std::make_unique<NullAnalyticsSdk>());
            EXPECT_TRUE(wrapper.RemoteConfigReady()) << "the cache file is broken";
            const std::string value = wrapper.GetConfigString("interval");
            EXPECT_TRUE(value == "old" || value == "new") << value;
            if (MustBeNew(at, 1, outcome)) {
                EXPECT_EQ(value, "new");
            }
            if (outcome == Outcome::Failed && at.step != AtomicWriteStep::FolderSynced) {
                EXPECT_EQ(value, "old");
            }
        });
    EXPECT_EQ(writes, 1);
}

TEST_F(CrashSafeSaveTest, UnreadableMainFileIsReplacedByTheBackupWithALogLine) {
    PreparePrefs([](PreferenceStore& s) { s.SetInt("levelIndex", 7); });
    // What a torn write outside this code (a copy tool, a failing card) would leave: half of the file.
    const std::string file = (prefs_.path() / PreferenceStore::kFileName).string();
    const std::string whole = ReadFile(file).value();
    ASSERT_TRUE(WriteFileAtomic(file, whole.substr(0, whole.size() / 2)));

    LogCapture log;
    PreferenceStore store;
    ASSERT_TRUE(store.Open(prefs_.str()));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Preferences restored from the backup"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "is unreadable"));
    // The backup is the file before the last save: it has the marker, not yet the level index.
    EXPECT_EQ(store.GetString("marker"), "first");
    EXPECT_TRUE(HasAsideFile(prefs_.str())) << "the unreadable file was not kept";
    // The restored values are made the main file again by the next save.
    store.SetInt("levelIndex", 8);
    ASSERT_TRUE(store.Save());
    store = PreferenceStore();  // the game ends, releasing the data folder
    log.Clear();
    PreferenceStore again;
    ASSERT_TRUE(again.Open(prefs_.str()));
    EXPECT_EQ(again.GetInt("levelIndex"), 8);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
