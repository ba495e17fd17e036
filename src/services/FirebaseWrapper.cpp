/*
 * Queues analytics events until the SDK may take them and answers configuration lookups from a
 * cached JSON table. The constructor loads the table, Initialize starts the SDK's dependency
 * check, and ManualUpdate polls the SDK so that the result comes back. Sending has two gates,
 * analyticsReady_ and a set of user properties: a successful check, StartAnalytics,
 * SetUserProperty and each accepted event all call TrySendAnalytics, which does nothing until both
 * are open. Once the check has ended without readiness, new events are dropped rather than queued.
 */
#include "services/FirebaseWrapper.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/CharConv.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/sdk/LocalAnalyticsSdk.h"
#include "services/FileWriter.h"
#include "services/SaveDataPathUtil.h"

namespace Oxnar {

namespace {

constexpr std::size_t kDumpValueLength = 32;

// Bytes in the UTF-8 sequence that starts with lead; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

std::string FitStringValue(const std::string& value) {
    return FirebaseWrapper::CutToUtf16Units(value, FirebaseWrapper::kMaxStringValueLength);
}

std::string FitStringValue(const char* value) {
    return value ? FitStringValue(std::string(value)) : std::string();
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string ToLower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool AllDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The returned pointer may point into customName, so it is good only while that string lives. Null
// means there is no name to send under, and Event::Send then drops the event.
const char* SdkEventName(FirebaseWrapper::EventType type, const std::string& customName) {
    switch (type) {
        case FirebaseWrapper::EventType::AppOpen:
            return IAnalyticsSdk::kEventAppOpen;
        case FirebaseWrapper::EventType::LevelStart:
            return IAnalyticsSdk::kEventLevelStart;
        case FirebaseWrapper::EventType::LevelEnd:
            return IAnalyticsSdk::kEventLevelEnd;
        case FirebaseWrapper::EventType::Custom:
            return customName.empty() ? nullptr : customName.c_str();
    }
    return nullptr;
}

}  // namespace

// Steps through whole UTF-8 sequences and counts what each would take in UTF-16, where a four-byte
// sequence needs a surrogate pair. With maxUnits 3, two ASCII letters followed by an emoji give 2
// units; the emoji would make 4, so the result is the two letters and cut is true.
std::string FirebaseWrapper::CutToUtf16Units(const std::string& text, std::size_t maxUnits, bool* cut) {
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A sequence broken off at the end of the text is limited to the bytes that are left, so
        // pos never passes text.size() and the cut test below stays right.
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(text[pos])), text.size() - pos);
        const std::size_t charUnits = length == 4 ? 2 : 1;
        if (units + charUnits > maxUnits)
            break;
        units += charUnits;
        pos += length;
    }
    if (cut)
        *cut = pos < text.size();
    return text.substr(0, pos);
}

// ---- Param ----

FirebaseWrapper::Param::Param(Type type_, std::int64_t value)
    : type(type_), valueType(ValueType::Int), intValue(value) {}
FirebaseWrapper::Param::Param(Type type_, double value)
    : type(type_), valueType(ValueType::Float), floatValue(value) {}
FirebaseWrapper::Param::Param(Type type_, std::string value)
    : type(type_), valueType(ValueType::String), stringValue(FitStringValue(value)) {}
FirebaseWrapper::Param::Param(Type type_, const char* value)
    : type(type_), valueType(ValueType::String), stringValue(FitStringValue(value)) {}
FirebaseWrapper::Param::Param(std::string name, std::int64_t value)
    : type(Type::Custom), valueType(ValueType::Int), customName(std::move(name)), intValue(value) {}
FirebaseWrapper::Param::Param(std::string name, double value)
    : type(Type::Custom), valueType(ValueType::Float), customName(std::move(name)), floatValue(value) {}
FirebaseWrapper::Param::Param(std::string name, std::string value)
    : type(Type::Custom),
      valueType(ValueType::String),
      customName(std::move(name)),
      stringValue(FitStringValue(value)) {}
FirebaseWrapper::Param::Param(std::string name, const char* value)
    : type(Type::Custom),
      valueType(ValueType::String),
      customName(std::move(name)),
      stringValue(FitStringValue(value)) {}

std::optional<IAnalyticsSdk::Parameter> FirebaseWrapper::Param::CreateSdkParameter() const {
    std::string name;
    switch (type) {
        case Type::LevelName:
            name = IAnalyticsSdk::kParameterLevelName;
            break;
        case Type::Index:
            name = IAnalyticsSdk::kParameterIndex;
            break;
        case Type::Custom:
            name = customName;
            break;
    }
    // A parameter without a name is left out; Event::Send still sends the event with the others.
    if (name.empty())
        return std::nullopt;
    switch (valueType) {
        case ValueType::Int:
            return IAnalyticsSdk::Parameter{std::move(name), intValue};
        case ValueType::Float:
            return IAnalyticsSdk::Parameter{std::move(name), floatValue};
        case ValueType::String:
            return IAnalyticsSdk::Parameter{std::move(name), stringValue};
    }
    return std::nullopt;
}

// ---- Event and UserProperty ----

FirebaseWrapper::Event::Event(EventType type_, std::vector<Param> parameters_)
    : type(type_), parameters(std::move(parameters_)) {}
FirebaseWrapper::Event::Event(std::string customName_, std::vector<Param> parameters_)
    : type(EventType::Custom), customName(std::move(customName_)), parameters(std::move(parameters_)) {}

void FirebaseWrapper::Event::Send(IAnalyticsSdk& sdk) const {
    const char* name = SdkEventName(type, customName);
    if (!name)
        return;
    if (parameters.empty()) {
        sdk.LogEvent(name);
        return;
    }
    std::vector<IAnalyticsSdk::Parameter> sdkParameters;
    sdkParameters.reserve(parameters.size());
    for (const Param& p : parameters) {
        if (auto sdkParameter = p.CreateSdkParameter())
            sdkParameters.push_back(std::move(*sdkParameter));
    }
    sdk.LogEvent(name, sdkParameters);
}

FirebaseWrapper::UserProperty::UserProperty(std::vector<std::pair<std::string, std::string>> pairs_)
    : pairs(std::move(pairs_)) {}

void FirebaseWrapper::UserProperty::Send(IAnalyticsSdk& sdk) {
    // TrySendAnalytics calls this each time it gets past its gates, so Sent keeps the properties
    // from going out again. SetUserProperty builds a fresh object with Sent false, which is how
    // new values get sent.
    if (Sent)
        return;
    std::string text = "FirebaseWrapper.UserProperty.Send():\n";
    for (const auto& [key, value] : pairs) {
        sdk.SetUserProperty(key, value);
        text += fmt::format("\t{0} = {1}\n", key, value);
    }
    Sent = true;
    Log::Info(text);
}

// ---- Wrapper ----

FirebaseWrapper::FirebaseWrapper(FileWriter& fileWriter, const std::string& remoteConfigCachePath,
                                 std::unique_ptr<IAnalyticsSdk> sdk)
    : fileWriter_(&fileWriter),
      sdk_(sdk ? std::move(sdk) : std::make_unique<LocalAnalyticsSdk>(LocalAnalyticsSdk::DefaultFilePath())),
      remoteConfigCachePath_(remoteConfigCachePath.empty() ? MakeDefaultCachePath() : remoteConfigCachePath) {
    Log::Infof("FirebaseWrapper: created at {:.3f} s", Time::realtimeSinceStartup());
    LoadCachedRemoteConfig();
}

std::string FirebaseWrapper::MakeDefaultCachePath() {
    return SaveDataPathUtil::MakeFullPath(kCacheFileName);
}

// Each failure returns before config_ and the two remote-config flags are touched, so a missing,
// unreadable or invalid file leaves the table empty and RemoteConfigReady() false.
void FirebaseWrapper::LoadCachedRemoteConfig() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(remoteConfigCachePath_, ec)) {
        Log::Warning("FirebaseWrapper: no remote config cache: " + remoteConfigCachePath_ + " not found");
        return;
    }
    std::optional<std::string> text = ReadFile(remoteConfigCachePath_);
    if (!text) {
        Log::Exception("FirebaseWrapper: cannot read the remote config cache " + remoteConfigCachePath_);
        return;
    }
    ConfigData data;
    std::string error;
    if (!JsonUtility::FromJson(*text, data, error)) {
        Log::Exception("FirebaseWrapper: the remote config cache " + remoteConfigCachePath_ +
                       " is not valid: " + error);
        return;
    }
    config_.clear();
    // A key given twice keeps its last value.
    for (const ConfigDataItem& item : data.items)
        config_[item.key] = item;
    DumpRemoteConfig(data.items);
    remoteConfigReady_ = true;
    remoteConfigInitializing_ = false;
}

void FirebaseWrapper::DumpRemoteConfig(const std::vector<ConfigDataItem>& items) {
    std::string text = "FirebaseWrapper.DumpRemoteConfig():\n";
    for (const ConfigDataItem& item : items) {
        bool cut = false;
        std::string value = CutToUtf16Units(item.stringValue, kDumpValueLength, &cut);
        text += "\t" + item.key + " = " + value + (cut ? "...\n" : "\n");
    }
    Log::Info(text);
}

void FirebaseWrapper::Initialize(bool fetchForced, bool isInChina) {
    fetchForced_ = fetchForced;
    if (isInChina) {
        Log::Info("FirebaseWrapper.Initialize(): IsInChina() == true. skip all.");
        TurnAnalyticsOff();
    } else {
        try {
            // The callback holds this, so the wrapper has to stay alive and in place until the SDK
            // has handed back its result.
            sdk_->CheckDependenciesAsync(
                [this](IAnalyticsSdk::DependencyStatus status) { OnDependencyCheckCompleted(status); });
        } catch (const std::exception& e) {
            Log::Exception(e);
            TurnAnalyticsOff();
        }
    }
    const double milliseconds = Time::realtimeSinceStartup() * 1000.0;
    // Comes after the branch above: with analytics turned off and not ready, QueueEvent drops the
    // event, otherwise it is queued. The argument is the time since startup in whole milliseconds,
    // so 1.2346 s gives 1235.
    AddEvent(EventType::AppOpen, {Param("arg", static_cast<std::int64_t>(std::nearbyint(milliseconds)))});
}

// Marks the remote configuration as ready with whatever the cache gave, so code that polls the
// flags does not go on waiting. analyticsReady_ is left alone; while it is false, QueueEvent drops
// every later event.
void FirebaseWrapper::TurnAnalyticsOff() {
    analyticsInitializing_ = false;
    remoteConfigInitializing_ = false;
    remoteConfigReady_ = true;
}

// A status other than Available ends the initializing phase without setting analyticsReady_, so
// from then on events are dropped unless StartAnalytics is called.
void FirebaseWrapper::OnDependencyCheckCompleted(IAnalyticsSdk::DependencyStatus status) {
    try {
        Log::Infof("FirebaseWrapper: dependency check completed at {:.3f} s: {}",
                   Time::realtimeSinceStartup(), IAnalyticsSdk::StatusName(status));
        analyticsInitializing_ = false;
        if (status == IAnalyticsSdk::DependencyStatus::Available) {
            analyticsReady_ = true;
            TrySendAnalytics();
            remoteConfigInitializing_ = false;
        } else {
            Log::Errorf("FirebaseWrapper: could not resolve all analytics dependencies: {}",
                        IAnalyticsSdk::StatusName(status));
        }
    } catch (const std::exception& e) {
        // An exception can also come out of TrySendAnalytics, after analyticsReady_ was set; the
        // flag then stays set and the events still in the queue go out at the next try.
        Log::Exception(e);
        analyticsInitializing_ = false;
        remoteConfigInitializing_ = false;
    }
}

void FirebaseWrapper::ManualUpdate() {
    sdk_->Poll();
}

void FirebaseWrapper::Flush() {
    // The wait comes first so that the poll can hand back work that finished during it.
    sdk_->WaitForPendingWork();
    sdk_->Poll();
}

void FirebaseWrapper::QueueEvent(Event event) {
    // While the check runs, events are kept although nothing can go out yet; with both flags false
    // they are dropped, since the queue would only grow.
    if (!analyticsInitializing_ && !analyticsReady_)
        return;
    eventQueue_.push_back(std::move(event));
    TrySendAnalytics();
}

void FirebaseWrapper::AddEvent(EventType eventType, std::vector<Param> parameters) {
    QueueEvent(Event(eventType, std::move(parameters)));
}

void FirebaseWrapper::AddEvent(const std::string& customEventName, std::vector<Param> parameters) {
    QueueEvent(Event(customEventName, std::move(parameters)));
}

void FirebaseWrapper::AddErrorEvent(const std::string& message) {
    AddEvent("ox_error", {Param("arg", message)});
}

void FirebaseWrapper::SetUserProperty(std::vector<std::pair<std::string, std::string>> pairs) {
    // Even an empty list fills the optional and so opens the gate for the queued events. A second
    // call replaces the earlier pairs.
    userProperty_.emplace(std::move(pairs));
    TrySendAnalytics();
}

void FirebaseWrapper::StartAnalytics() {
    analyticsReady_ = true;
    TrySendAnalytics();
}

void FirebaseWrapper::TrySendAnalytics() {
    if (!analyticsReady_ || !userProperty_)
        return;
    // Properties go first so that the queued events are logged with them set.
    userProperty_->Send(*sdk_);
    while (!eventQueue_.empty()) {
        // Taken off the queue before it is sent, so if the SDK throws, that event is lost but is
        // not tried again and does not block those behind it.
        Event event = std::move(eventQueue_.front());
        eventQueue_.pop_front();
        event.Send(*sdk_);
    }
}

// ---- Configuration ----

bool FirebaseWrapper::GetConfig(const std::string& key, bool& value) const {
    auto it = config_.find(key);
    if (it == config_.end())
        return false;
    // Letter case does not matter: "True" gives true. Any other text, such as "yes", returns false
    // and leaves value alone, so GetConfigBool falls back to its default.
    const std::string lower = ToLower(it->second.stringValue);
    if (lower == "true") {
        value = true;
        return true;
    }
    if (lower == "false") {
        value = false;
        return true;
    }
    return false;
}

bool FirebaseWrapper::GetConfig(const std::string& key, int& value) const {
    auto it = config_.find(key);
    if (it == config_.end())
        return false;
    const std::string& s = it->second.stringValue;
    std::int64_t parsed = 0;
    // Text that is not a number gives 0 and the method still returns true, so GetConfigInt uses
    // its default only for a missing key: "abc" gives 0, not the default.
    if (!AllDigits(s) || CharConv::FromChars(s.data(), s.data() + s.size(), parsed).ec != std::errc())
        parsed = 0;
    value = static_cast<int>(static_cast<std::int32_t>(parsed));
    return true;
}

bool FirebaseWrapper::GetConfig(const std::string& key, float& value) const {
    auto it = config_.find(key);
    if (it == config_.end())
        return false;
    const std::string& s = it->second.stringValue;
    float parsed = 0.0f;
    if (!AllDigits(s) || CharConv::FromChars(s.data(), s.data() + s.size(), parsed).ec != std::errc())
        parsed = 0.0f;
    value = parsed;
    return true;
}

bool FirebaseWrapper::GetConfig(const std::string& key, std::string& value) const {
    auto it = config_.find(key);
    if (it == config_.end())
        return false;
    value = it->second.stringValue;
    return true;
}

bool FirebaseWrapper::GetConfigBool(const std::string& key, bool defaultValue) const {
    bool value = false;
    return GetConfig(key, value) ? value : defaultValue;
}

int FirebaseWrapper::GetConfigInt(const std::string& key, int defaultValue) const {
    int value = 0;
    return GetConfig(key, value) ? value : defaultValue;
}

float FirebaseWrapper::GetConfigFloat(const std::string& key, float defaultValue) const {
    float value = 0.0f;
    return GetConfig(key, value) ? value : defaultValue;
}

std::string FirebaseWrapper::GetConfigString(const std::string& key, const std::string& defaultValue) const {
    std::string value;
    return GetConfig(key, value) ? value : defaultValue;
}

// ---- Cache file ----

void FirebaseWrapper::SaveCache() {
    ConfigData data;
    for (const auto& [key, item] : config_)
        data.items.push_back(item);
    const std::string path = remoteConfigCachePath_;
    // The JSON text is built now, so later changes to config_ do not reach this write. The
    // callback captures nothing and so does not depend on the wrapper still existing when the
    // write completes.
    fileWriter_->SaveAsync(path, JsonUtility::ToJson(data, true), [](const std::exception* error) {
        if (error)
            Log::Exception(*error);
    });
}

void FirebaseWrapper::DeleteFile(const std::string& path) {
    std::error_code ec;
    // Removing a file that does not exist is not an error here, so ec stays clear and nothing is
    // logged.
    std::filesystem::remove(path, ec);
    if (ec)
        Log::Exception("FirebaseWrapper: cannot delete " + path + ": " + ec.message());
}

// Touches only the file; the values already loaded into config_ stay in use.
void FirebaseWrapper::DeleteCache() {
    DeleteFile(remoteConfigCachePath_);
}

void FirebaseWrapper::DeleteCacheDefaultPath() {
    DeleteFile(MakeDefaultCachePath());
}

}  // namespace Oxnar
