#pragma once

#include <string>

#include "platform/Json.h"

// Integer and string values by key, kept in <folder>/prefs.json. Values keep their type: GetInt of a key that
// holds a string gives the default. Nothing reaches the disk until Save(), which replaces the file atomically
// and first copies the previous good file to prefs.json.bak. A file that cannot be read or parsed is logged,
// moved aside under a timestamped name (never deleted) and replaced by the backup when that one is good;
// otherwise the store starts empty.
class PreferenceStore {
public:
    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kBackupSuffix = ".bak";

    // Loads the store of folder (created when missing). False when the folder cannot be created; the store is
    // then empty and Save() fails.
    bool Open(const std::string& folder);
    bool IsOpen() const { return !filePath_.empty(); }
    const std::string& FilePath() const { return filePath_; }

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the values to disk (nothing to do when unchanged). False, logged, when the file cannot be
    // written; the values stay in memory and the next Save tries again.
    bool Save();

private:
    bool LoadFile(const std::string& path, std::string& error);
    void MoveAside(const std::string& reason);
    bool RestoreBackup();
    bool BackUpCurrentFile();
    void Set(const std::string& key, Json value);

    std::string filePath_;
    Json values_ = Json::object();
    bool dirty_ = false;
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
