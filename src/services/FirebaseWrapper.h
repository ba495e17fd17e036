#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Json.h"
#include "platform/sdk/IAnalyticsSdk.h"

namespace Oxnar {

class FileWriter;

// The only path to analytics. Events are accepted from construction on and queued while the SDK's dependency
// check runs; once analytics is ready and the user properties have been handed over they go out in order.
// Also holds a table of configuration values (key -> text) loaded at construction from a cache file in the
// persistent-data folder.
class FirebaseWrapper {
public:
    static constexpr const char* kCacheFileName = "oxnar_firebase_manager_cache.json";
    // String parameter values longer than this (in UTF-16 units) are cut to it.
    static constexpr std::size_t kMaxStringValueLength = 99;

    enum class EventType : std::int32_t { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };

    struct Param {
        enum class Type : std::int32_t { LevelName = 0, Index = 1, Custom = 2 };
        enum class ValueType : std::int32_t { Int = 0, Float = 1, String = 2 };

        Type type = Type::Custom;
        ValueType valueType = ValueType::Int;
        std::string customName;
        std::string stringValue;
        std::int64_t intValue = 0;
        double floatValue = 0.0;

        Param(Type type, std::int64_t value);
        Param(Type type, int value) : Param(type, static_cast<std::int64_t>(value)) {}
        Param(Type type, double value);
        Param(Type type, std::string value);
        Param(Type type, const char* value);  // a null value becomes ""
        Param(std::string customName, std::int64_t value);
        Param(std::string customName, int value)
            : Param(std::move(customName), static_cast<std::int64_t>(value)) {}
        Param(std::string customName, double value);
        Param(std::string customName, std::string value);
        Param(std::string customName, const char* value);

        // The SDK's parameter, or none when the type, value type or name is missing.
        std::optional<IAnalyticsSdk::Parameter> CreateSdkParameter() const;
    };

    struct Event {
        EventType type = EventType::Custom;
        std::string customName;
        std::vector<Param> parameters;

        Event(EventType type, std::vector<Param> parameters);
        Event(std::string customName, std::vector<Param> parameters);
        void Send(IAnalyticsSdk& sdk) const;
    };

    struct UserProperty {
        bool Sent = false;
        std::vector<std::pair<std::string, std::string>> pairs;

        explicit UserProperty(std::vector<std::pair<std::string, std::string>> pairs);
        void Send(IAnalyticsSdk& sdk);
    };

    struct ConfigDataItem {
        std::string key;
        std::string stringValue;
        JSON_FIELDS(ConfigDataItem, key, stringValue)
    };

    struct ConfigData {
        bool overrideEnabled = false;
        std::vector<ConfigDataItem> items;
        JSON_FIELDS(ConfigData, overrideEnabled, items)
    };

    // sdk none: the local stand-in writing to the data folder. An empty cache path: the default path.
    explicit FirebaseWrapper(FileWriter& fileWriter, const std::string& remoteConfigCachePath = "",
                             std::unique_ptr<IAnalyticsSdk> sdk = nullptr);

    void Initialize(bool fetchForced, bool isInChina);
    // Main thread, once per rendered frame: lets the SDK hand back its finished work.
    void ManualUpdate();
    // Shutdown: waits for the SDK's running dependency check and hands it back, so that queued events are
    // sent if analytics turns out ready.
    void Flush();

    void AddEvent(EventType eventType, std::vector<Param> parameters = {});
    void AddEvent(const std::string& customEventName, std::vector<Param> parameters = {});
    void AddErrorEvent(const std::string& message);
    void SetUserProperty(std::vector<std::pair<std::string, std::string>> pairs);
    void StartAnalytics();

    bool GetConfig(const std::string& key, bool& value) const;
    bool GetConfig(const std::string& key, int& value) const;
    bool GetConfig(const std::string& key, float& value) const;
    bool GetConfig(const std::string& key, std::string& value) const;
    bool GetConfigBool(const std::string& key, bool defaultValue = false) const;
    int GetConfigInt(const std::string& key, int defaultValue = 0) const;
    float GetConfigFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetConfigString(const std::string& key, const std::string& defaultValue = "") const;

    void SaveCache();
    void DeleteCache();
    static void DeleteCacheDefaultPath();
    static std::string MakeDefaultCachePath();
    static void DumpRemoteConfig(const std::vector<ConfigDataItem>& items);

    bool AnalyticsInitializing() const { return analyticsInitializing_; }
    bool RemoteConfigInitializing() const { return remoteConfigInitializing_; }
    bool AnalyticsReady() const { return analyticsReady_; }
    bool RemoteConfigReady() const { return remoteConfigReady_; }
    bool FetchForced() const { return fetchForced_; }
    const std::string& RemoteConfigCachePath() const { return remoteConfigCachePath_; }
    std::size_t QueuedEventCount() const { return eventQueue_.size(); }
    IAnalyticsSdk& Sdk() { return *sdk_; }

    // The first maxUnits UTF-16 units of text, cut between characters; cut tells whether anything was left
    // out.
    static std::string CutToUtf16Units(const std::string& text, std::size_t maxUnits, bool* cut = nullptr);

private:
    void LoadCachedRemoteConfig();
    void OnDependencyCheckCompleted(IAnalyticsSdk::DependencyStatus status);
    void TurnAnalyticsOff();
    void QueueEvent(Event event);
    void TrySendAnalytics();
    static void DeleteFile(const std::string& path);

    FileWriter* fileWriter_;
    std::unique_ptr<IAnalyticsSdk> sdk_;
    std::string remoteConfigCachePath_;
    std::deque<Event> eventQueue_;
    std::optional<UserProperty> userProperty_;
    std::map<std::string, ConfigDataItem> config_;
    bool analyticsInitializing_ = true;
    bool remoteConfigInitializing_ = true;
    bool analyticsReady_ = false;
    bool remoteConfigReady_ = false;
    bool fetchForced_ = false;
};

}  // namespace Oxnar
