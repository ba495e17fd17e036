/*
 * Keeps integer and string preferences in one in-memory JSON object, loaded from a file and
 * written back on request. Opening follows a fixed order: reset, create the folder, lock it, sweep
 * leftover temporary files, then load, falling back to the backup when the main file is corrupt.
 * Getters and setters touch only the object in memory; a change marks it dirty, and saving an
 * unchanged store skips the disk. A reason recorded while opening turns saving off until the next
 * reset. The static front end forwards to a replaceable current store, or to a built-in one.
 */
#include "platform/PlayerPrefs.h"

#include <filesystem>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// "<path>.corrupt-YYYYMMDD-HHMMSS", with a counter when that name is taken.
std::string AsidePathFor(const std::string& path) {
    const std::string base = path + ".corrupt-" + Clock::Timestamp();
    std::string candidate = base;
    // The first name has no counter, then come "-1", "-2" and so on. The timestamp counts whole
    // seconds and a rename can replace an existing file, so a second corrupt file in the same
    // second could otherwise overwrite the first copy.
    for (int n = 1; Exists(candidate); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

// Clearing warnedKeys_ lets a reopened store log a bad key again, and clearing notSavingReason_
// turns saving back on.
void PreferenceStore::Reset() {
    values_ = Json::object();
    dirty_ = false;
    inMemory_ = false;
    fileIsGood_ = false;
    filePath_.clear();
    notSavingReason_.clear();
    warnedKeys_.clear();
    lock_.Release();
}

void PreferenceStore::OpenInMemory() {
    Reset();
    // This flag alone makes IsOpen true here, since filePath_ stays empty.
    inMemory_ = true;
}

bool PreferenceStore::Open(const std::string& folder) {
    Reset();

    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code is tested and not the return value, which is also false when the folder
    // already exists.
    if (ec) {
        Log::Errorf("Cannot create the preferences folder {}: {}", folder, ec.message());
        return false;
    }
    filePath_ = (fs::path(folder) / kFileName).string();
    // The lock comes first because both later steps depend on it: the sweep reads its state, and
    // loading leaves a corrupt file alone when saving is off.
    TakeFolderLock(folder);
    RemoveUnfinishedWrites(folder);
    LoadAtOpen();
    return true;
}

void PreferenceStore::TakeFolderLock(const std::string& folder) {
    switch (lock_.TryLock(folder)) {
        case FolderLock::State::Held:
        case FolderLock::State::None:
            return;
        case FolderLock::State::InUse:
            StopSaving("the data folder " + folder + " is in use by another instance of the game");
            return;
        // Saving stays enabled here; only the protection against a second instance is lost.
        case FolderLock::State::Unsupported:
            Log::Warningf("The data folder {} cannot be locked ({}); a second instance of the game could overwrite "
                          "its progress",
                          folder, lock_.error());
            return;
    }
}

// A process that ended between creating and renaming a temporary file left it behind. Holding the lock, no
// other writer of these files can be running, so every one of them is stale; without it, only those of
// processes that have ended are.
void PreferenceStore::RemoveUnfinishedWrites(const std::string& folder) {
    const bool allStale = lock_.state() == FolderLock::State::Held;
    // The main file and the backup are both written atomically, so either may have left temporary
    // files.
    const int removed = RemoveStaleTemporaryFiles(filePath_, allStale) +
                        RemoveStaleTemporaryFiles(filePath_ + kBackupSuffix, allStale);
    if (removed > 0)
        Log::Infof("Removed {} unfinished temporary preference file(s) from {}", removed, folder);
}

void PreferenceStore::LoadAtOpen() {
    std::string error;
    switch (LoadFile(filePath_, error)) {
        case Load::Loaded:
            fileIsGood_ = true;
            return;
        // fileIsGood_ stays false, so the first Save makes no backup copy.
        case Load::Missing:
            return;
        case Load::Unreadable:
            // Without this, a later Save could replace a file whose contents were never seen.
            StopSaving("the preference file " + filePath_ + " cannot be read (" + error +
                       "); it and its backup are left as they are");
            return;
        case Load::Corrupt:
            break;
    }
    if (!SavingEnabled()) {
        // The instance that holds the folder deals with it.
        Log::Errorf("Preference file {} is unreadable ({}); starting with empty preferences", filePath_, error);
        return;
    }
    // fileIsGood_ is still false at this point, which keeps the next Save from copying a corrupt
    // file over the backup.
    MoveAside(error);
    RestoreBackup();
}

// values_ is replaced only on Loaded; with any other result it keeps what it held, which during
// opening is the empty object from Reset.
PreferenceStore::Load PreferenceStore::LoadFile(const std::string& path, std::string& error) {
    FileRead file = ReadRegularFile(path, kMaxFileBytes);
    error = file.error;
    switch (file.status) {
        case FileReadStatus::Missing:
            return Load::Missing;
        case FileReadStatus::Unreadable:
            return Load::Unreadable;
        // Unlike an unreadable file, an oversized one is treated as corrupt, so it is moved aside
        // and the backup is tried.
        case FileReadStatus::TooLarge:
            return Load::Corrupt;
        case FileReadStatus::Read:
            break;
    }
    std::optional<Json> parsed = ParseJson(file.text, error);
    if (!parsed)
        return Load::Corrupt;
    // Text such as [1, 2] is valid JSON but has no keys to look up, so it is reported as "expected
    // a JSON object, found array".
    if (!parsed->is_object()) {
        error = std::string("expected a JSON object, found ") + parsed->type_name();
        return Load::Corrupt;
    }
    values_ = std::move(*parsed);
    return Load::Loaded;
}

// The reason must not be empty, because SavingEnabled only tests whether the string is.
void PreferenceStore::StopSaving(const std::string& reason) {
    notSavingReason_ = reason;
    Log::Errorf("Progress is not saved in this run: {}", reason);
}

void PreferenceStore::MoveAside(const std::string& reason) {
    const std::string aside = AsidePathFor(filePath_);
    std::error_code ec;
    fs::rename(filePath_, aside, ec);
    // A failed move is only logged; opening goes on to the backup either way.
    if (ec) {
        Log::Errorf("Preference file {} is unreadable ({}) and could not be moved aside: {}", filePath_,
                    reason, ec.message());
    } else {
        Log::Errorf("Preference file {} is unreadable ({}); kept as {}", filePath_, reason, aside);
    }
}

// Leaves fileIsGood_ false even on success, so the Save that rewrites the main file does not touch
// the backup it came from.
bool PreferenceStore::RestoreBackup() {
    const std::string backup = filePath_ + kBackupSuffix;
    std::string error;
    switch (LoadFile(backup, error)) {
        case Load::Loaded:
            break;
        case Load::Missing:
            Log::Error("No preference backup to restore; starting with empty preferences");
            return false;
        case Load::Unreadable:
            // Saving stops to protect this backup: otherwise the first Save would write a new main
            // file and the next changed one would copy that over it.
            StopSaving("the preference backup " + backup + " cannot be read (" + error + "); it is left as it is");
            return false;
        case Load::Corrupt:
            Log::Errorf("Preference backup {} is unreadable too ({}); starting with empty preferences", backup,
                        error);
            values_ = Json::object();
            return false;
    }
    Log::Warningf("Preferences restored from the backup {}", backup);
    // Written back on the next Save, so the main file is whole again.
    dirty_ = true;
    return true;
}

bool PreferenceStore::BackUpCurrentFile() {
    if (!fileIsGood_)
        return true;
    // The copy is taken from the disk and not from values_, so the backup is one save behind:
    // after saving 3 and then 4 under a key, the main file holds 4 and the backup 3.
    std::optional<std::string> previous = ReadFile(filePath_, kMaxFileBytes);
    std::string error;
    if (!previous || !WriteFileAtomic(filePath_ + kBackupSuffix, *previous, &error)) {
        Log::Errorf("Cannot back up the preference file {}: {}", filePath_,
                    previous ? error : "cannot be read");
        return false;
    }
    return true;
}

bool PreferenceStore::Save() {
    if (!IsOpen()) {
        Log::Error("PreferenceStore.Save: no preference file is open");
        return false;
    }
    if (!SavingEnabled())
        return false;  // said once, when the store was opened
    // Tested after SavingEnabled, so a store that cannot save returns false even when nothing has
    // changed.
    if (!dirty_)
        return true;
    if (inMemory_) {
        dirty_ = false;
        return true;
    }
    // A failed backup keeps the older backup; the new values are still written.
    BackUpCurrentFile();
    std::string error;
    if (!WriteFileAtomic(filePath_, JsonUtility::Dump(values_, true), &error)) {
        Log::Errorf("Cannot save the preference file {}: {}", filePath_, error);
        return false;
    }
    // Cleared only after the write succeeded, which is what makes the next Save retry a failed
    // one.
    dirty_ = false;
    fileIsGood_ = true;
    return true;
}

namespace {

std::optional<int> AsInt(const Json& j) {
    if (!j.is_number_integer())
        return std::nullopt;
    // Unsigned values also count as integers, so they are singled out first and compared as 64-bit
    // unsigned. 3000000000 is therefore rejected instead of wrapping to a negative int.
    if (j.is_number_unsigned()) {
        const std::uint64_t v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(v);
    }
    const std::int64_t v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

// A stored value as the log shows it: its JSON text, shortened when long.
std::string Shown(const Json& j) {
    constexpr std::size_t kMax = 40;
    std::string text = JsonUtility::Dump(j, false);
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

}  // namespace

void PreferenceStore::WarnWrongValue(const std::string& key, const Json& value, const char* expected,
                                     const std::string& fallback) const {
    // The insert fails for a key already in the set. GetInt and GetString share the set, so a key
    // is logged once whichever of them meets it first.
    if (!warnedKeys_.insert(key).second)
        return;
    Log::Errorf("Preference \"{}\" in {} holds {} ({}), not {}; using {}", key, filePath_, Shown(value),
                value.type_name(), expected, fallback);
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return defaultValue;
    // This tests whether a value is present, not what it is, so a stored 0 is returned and not the
    // default.
    if (std::optional<int> v = AsInt(*it))
        return *v;
    WarnWrongValue(key, *it, "a 32-bit integer", std::to_string(defaultValue));
    return defaultValue;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return defaultValue;
    if (it->is_string())
        return it->get<std::string>();
    WarnWrongValue(key, *it, "a string", Json(defaultValue).dump());
    return defaultValue;
}

// Storing an equal value leaves dirty_ alone, so setting the same number twice causes at most one
// write.
void PreferenceStore::Set(const std::string& key, Json value) {
    auto it = values_.find(key);
    if (it != values_.end() && *it == value)
        return;
    values_[key] = std::move(value);
    dirty_ = true;
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    Set(key, value);
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    Set(key, value);
}

bool PreferenceStore::HasKey(const std::string& key) const {
    return values_.contains(key);
}

void PreferenceStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) > 0)
        dirty_ = true;
}

// The file keeps its values until the next Save; an already empty store is not marked dirty.
void PreferenceStore::DeleteAll() {
    if (values_.empty())
        return;
    values_ = Json::object();
    dirty_ = true;
}

PreferenceStore& PlayerPrefs::BuiltIn() {
    // Built on first use, so code that runs during static initialisation can already reach it.
    static PreferenceStore store;
    return store;
}

bool PlayerPrefs::Open(const std::string& folder) {
    // Made current even if opening then fails; calls in that case reach an empty store whose Save
    // returns false.
    current_ = &BuiltIn();
    return BuiltIn().Open(folder);
}

void PlayerPrefs::SetStore(PreferenceStore* store) {
    // Only the pointer changes: the store that was current is neither saved nor closed.
    current_ = store;
}

void PlayerPrefs::OpenInMemory() {
    current_ = &BuiltIn();
    BuiltIn().OpenInMemory();
}

PreferenceStore& PlayerPrefs::Store() {
    return current_ ? *current_ : BuiltIn();
}
