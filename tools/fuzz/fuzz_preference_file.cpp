// The preference file prefs.json: the store always opens; a good file gives its values, a broken one is kept
// aside (byte for byte), logged, and replaced by the backup when there is one; a save afterwards is read
// back.
#include <filesystem>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTempDir.h"
#include "platform/Json.h"
#include "platform/PlayerPrefs.h"

namespace {

constexpr const char* kBackupText = R"({"fuzz.backup": 1})";

std::unique_ptr<fuzz::TempDir> g_dir;

// The bytes of the file moved aside as unreadable, or none when there is none.
std::optional<std::string> AsideFile(const fuzz::TempDir& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.str(), ec)) {
        if (entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0)
            return ReadFile(entry.path().string());
    }
    return std::nullopt;
}

void CheckOpened(std::string_view text, bool withBackup) {
    fuzz::TempDir& dir = *g_dir;
    dir.Clear();
    dir.Write(PreferenceStore::kFileName, text);
    if (withBackup)
        dir.Write(std::string(PreferenceStore::kFileName) + PreferenceStore::kBackupSuffix, kBackupText);

    std::string parseError;
    std::optional<Json> parsed = ParseJson(text, parseError);
    const bool good = parsed && parsed->is_object();

    LogCapture log;
    PreferenceStore store;
    fuzz::Check(store.Open(dir.str()), "store did not open");
    if (good) {
        fuzz::Check(!AsideFile(dir), "a good file was moved aside");
        fuzz::Check(store.HasKey("fuzz.backup") == parsed->contains("fuzz.backup"), "good file not loaded");
    } else {
        std::optional<std::string> aside = AsideFile(dir);
        fuzz::Check(aside && *aside == text, "a broken file was not kept aside whole");
        fuzz::Check(log.Count(LogLevel::Error) > 0, "a broken file was not logged");
        fuzz::Check(store.GetInt("fuzz.backup") == (withBackup ? 1 : 0), "backup not restored");
        if (withBackup)
            fuzz::Check(log.Contains("restored from the backup"), "restore not logged");
    }
    (void)store.GetInt("levelIndex");
    (void)store.GetString("saveData");

    store.SetString("fuzz.written", "yes");
    fuzz::Check(store.Save(), "store cannot save");
    PreferenceStore reopened;
    reopened.Open(dir.str());
    fuzz::Check(reopened.GetString("fuzz.written") == "yes", "saved value not read back");
    if (good) {
        std::optional<std::string> backup =
            ReadFile(dir.File(std::string(PreferenceStore::kFileName) + PreferenceStore::kBackupSuffix));
        fuzz::Check(backup && *backup == text, "the previous good file is not the backup");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    g_dir = std::make_unique<fuzz::TempDir>();
    std::atexit([] { g_dir.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckOpened(fuzz::Text(data, size), false);
    CheckOpened(fuzz::Text(data, size), true);
    return 0;
}
