#pragma once

#include <functional>
#include <future>
#include <string>

#include "platform/LineAppender.h"
#include "platform/sdk/IAnalyticsSdk.h"

// The analytics SDK of a machine without one: every event and user property becomes one JSON line appended
// to a file in the data folder, so a developer can read exactly what the game reports:
//   {"time":1766430000.125,"event":"level_start","parameters":{"total_play_time":12.5}}
//   {"time":1766430000.125,"userProperty":"test_group_1","value":"EquipOnGet_on"}
// The dependency check runs on a worker thread: it creates the folder and opens the file for appending. A line
// that cannot be appended (a full disk) is logged once and written with the next event.
class LocalAnalyticsSdk : public IAnalyticsSdk {
public:
    static constexpr const char* kDefaultFileName = "analytics_events.jsonl";

    explicit LocalAnalyticsSdk(std::string filePath);
    ~LocalAnalyticsSdk() override;

    // <persistent-data folder>/analytics_events.jsonl
    static std::string DefaultFilePath();
    const std::string& FilePath() const { return filePath_; }

    void CheckDependenciesAsync(std::function<void(DependencyStatus)> onComplete) override;
    void Poll() override;
    void WaitForPendingWork() override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override;
    void SetUserProperty(const std::string& key, const std::string& value) override;

    // Blocks until a running dependency check has finished, then polls (tools and tests; the game polls).
    void WaitForCheck();

private:
    static DependencyStatus CheckFile(const std::string& path);
    void WriteLine(const std::string& line);

    std::string filePath_;
    LineAppender out_;
    std::future<DependencyStatus> check_;
    std::function<void(DependencyStatus)> onCheckComplete_;
};
