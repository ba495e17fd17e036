#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// What the game needs of an analytics SDK: a start-up dependency check, events with integer, floating and
// string parameters, and user properties. A real SDK's binding implements this; LocalAnalyticsSdk stands in
// for it on machines without one.
class IAnalyticsSdk {
public:
    enum class DependencyStatus {
        Available,
        UnavailableDisabled,
        UnavailableInvalid,
        UnavailableMissing,
        UnavailablePermission,
        UnavailableUpdating,
        UnavailableUpdaterequired,
        UnavailableOther,
    };

    struct Parameter {
        std::string name;
        std::variant<std::int64_t, double, std::string> value;
    };

    // Predefined event and parameter names.
    static constexpr const char* kEventAppOpen = "app_open";
    static constexpr const char* kEventLevelStart = "level_start";
    static constexpr const char* kEventLevelEnd = "level_end";
    static constexpr const char* kParameterLevelName = "level_name";
    static constexpr const char* kParameterIndex = "index";

    virtual ~IAnalyticsSdk() = default;

    // Starts the dependency check. onComplete runs later, on the main thread, from a call of Poll. May throw
    // when the check cannot be started.
    virtual void CheckDependenciesAsync(std::function<void(DependencyStatus)> onComplete) = 0;
    // Main thread, once per rendered frame: hands finished background work back to its callbacks.
    virtual void Poll() = 0;
    // Blocks until background work already started (the dependency check) has finished; Poll then hands
    // it back. For shutdown, so a short run still reports what it queued.
    virtual void WaitForPendingWork() {}

    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
    virtual void SetUserProperty(const std::string& key, const std::string& value) = 0;

    static const char* StatusName(DependencyStatus status);
};
