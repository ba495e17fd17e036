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
    for (int n = 1; Exists(candidate); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

bool PreferenceStore::Open(const std::string& folder) {
    values_ = Json::object();
    dirty_ = false;
    fileIsGood_ = false;
    filePath_.clear();

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        Log::Errorf("Cannot create the preferences folder {}: {}", folder, ec.message());
        return false;
    }
    filePath_ = (fs::path(folder) / kFileName).string();
    if (!Exists(filePath_))
        return true;

    std::string error;
    if (LoadFile(filePath_, error)) {
        fileIsGood_ = true;
        return true;
    }
    MoveAside(error);
    RestoreBackup();
    return true;
}

bool PreferenceStore::LoadFile(const std::string& path, std::string& error) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = "cannot be read";
        return false;
    }
    std::optional<Json> parsed = ParseJson(*text, error);
    if (!parsed)
        return false;
    if (!parsed->is_object()) {
        error = std::string("expected a JSON object, found ") + parsed->type_name();
        return false;
    }
    values_ = std::move(*parsed);
    return true;
}

void PreferenceStore::MoveAside(const std::string& reason) {
    const std::string aside = AsidePathFor(filePath_);
    std::error_code ec;
    fs::rename(filePath_, aside, ec);
    if (ec) {
        Log::Errorf("Preference file {} is unreadable ({}) and could not be moved aside: {}", filePath_,
                    reason, ec.message());
    } else {
        Log::Errorf("Preference file {} is unreadable ({}); kept as {}", filePath_, reason, aside);
    }
}

bool PreferenceStore::RestoreBackup() {
    const std::string backup = filePath_ + kBackupSuffix;
    std::string error;
    if (!Exists(backup)) {
        Log::Error("No preference backup to restore; starting with empty preferences");
        return false;
    }
    if (!LoadFile(backup, error)) {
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
    std::optional<std::string> previous = ReadFile(filePath_);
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
    if (!dirty_)
        return true;
    // A failed backup keeps the older backup; the new values are still written.
    BackUpCurrentFile();
    std::string error;
    if (!WriteFileAtomic(filePath_, JsonUtility::Dump(values_, true), &error)) {
        Log::Errorf("Cannot save the preference file {}: {}", filePath_, error);
        return false;
    }
    dirty_ = false;
    fileIsGood_ = true;
    return true;
}

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number_integer())
        return defaultValue;
    if (it->is_number_unsigned()) {
        const std::uint64_t v = it->get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v)
                                                                                : defaultValue;
    }
    const std::int64_t v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(v);
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string())
        return defaultValue;
    return it->get<std::string>();
}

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

void PreferenceStore::DeleteAll() {
    if (values_.empty())
        return;
    values_ = Json::object();
    dirty_ = true;
}

PreferenceStore& PlayerPrefs::BuiltIn() {
    static PreferenceStore store;
    return store;
}

bool PlayerPrefs::Open(const std::string& folder) {
    current_ = &BuiltIn();
    return BuiltIn().Open(folder);
}

void PlayerPrefs::SetStore(PreferenceStore* store) {
    current_ = store;
}

PreferenceStore& PlayerPrefs::Store() {
    return current_ ? *current_ : BuiltIn();
}
