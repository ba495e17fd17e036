#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "platform/FolderLock.h"
#include "platform/Json.h"

// Integer and string values by key, kept in <folder>/prefs.json. Values keep their type: GetInt of a key that
// holds a string gives the default. Nothing reaches the disk until Save(), which replaces the file atomically
// and first copies the previous good file to prefs.json.bak. A file that was read and does not parse is
// corrupt: it is logged, moved aside under a timestamped name (never deleted) and replaced by the backup when
// that one is good; otherwise the store starts empty. A file that cannot be read at all (no permission, or a
// folder, fifo or device in its place) is not corrupt: both files are left as they are and the store does not
// save. While open, the store holds an advisory lock on the folder; a second store on the same folder (another
// instance of the game) reads the values but does not save either.
class PreferenceStore {
public:
    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kBackupSuffix = ".bak";
    // A preference file larger than this is not one of ours: it is not read into memory.
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    // Loads the store of folder (created when missing). False when the folder cannot be created; the store is
    // then empty and Save() fails.
    bool Open(const std::string& folder);
    // Starts an empty store that lives in memory only: Save succeeds and writes nothing. For runs whose
    // progress nobody reads back (level simulations from a fresh start).
    void OpenInMemory();
    bool IsOpen() const { return inMemory_ || !filePath_.empty(); }
    const std::string& FilePath() const { return filePath_; }
    // False when this store reads but never writes (see above); NotSavingReason says why.
    bool SavingEnabled() const { return notSavingReason_.empty(); }
    const std::string& NotSavingReason() const { return notSavingReason_; }

    // A value of another type (or an integer outside 32 bits) gives the default, logged once per key with
    // what the file holds.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the values to disk (nothing to do when unchanged). False, logged, when the file cannot be
    // written; the values stay in memory and the next Save tries again. Always false, without touching the
    // disk, when saving is off.
    bool Save();

private:
    // How reading a preference file went.
    enum class Load { Loaded, Missing, Unreadable, Corrupt };

    // Back to a closed, empty store (the folder's lock let go).
    void Reset();
    Load LoadFile(const std::string& path, std::string& error);
    void TakeFolderLock(const std::string& folder);
    void RemoveUnfinishedWrites(const std::string& folder);
    void LoadAtOpen();
    void MoveAside(const std::string& reason);
    bool RestoreBackup();
    bool BackUpCurrentFile();
    void StopSaving(const std::string& reason);
    void WarnWrongValue(const std::string& key, const Json& value, const char* expected,
                        const std::string& fallback) const;
    void Set(const std::string& key, Json value);

    std::string filePath_;
    FolderLock lock_;
    std::string notSavingReason_;
    mutable std::set<std::string> warnedKeys_;
    Json values_ = Json::object();
    bool dirty_ = false;
    bool inMemory_ = false;
    // Whether the file at filePath_ is one this store read or wrote successfully (so it may become the
    // backup).
    bool fileIsGood_ = false;
};

// The process-wide preference store that game code reaches by key: PlayerPrefs::GetInt("levelIndex").
// Until Open or SetStore is called it forwards to an in-memory store that cannot be saved.
class PlayerPrefs {
public:
    // Opens the built-in store on folder and makes it current.
    static bool Open(const std::string& folder);
    // Makes the built-in store current as an empty store in memory (see PreferenceStore::OpenInMemory).
    static void OpenInMemory();
    // Makes store current (none: back to the built-in store). The caller keeps it alive while it is current.
    static void SetStore(PreferenceStore* store);
    static PreferenceStore& Store();

    static int GetInt(const std::string& key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static void SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
    static std::string GetString(const std::string& key, const std::string& defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Save(); }

private:
    static PreferenceStore& BuiltIn();
    static inline PreferenceStore* current_ = nullptr;
};
