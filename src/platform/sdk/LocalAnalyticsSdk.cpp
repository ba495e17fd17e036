/*
 * Appends analytics events and user properties to a JSON-lines file, and checks in the background
 * that this file can be opened. CheckDependenciesAsync stores a callback and starts CheckFile; the
 * result waits in check_ until Poll collects it and runs the callback on the polling thread.
 * Logging does not wait for that check: LogEvent and SetUserProperty build their line and hand it
 * straight to the appender.
 */
#include "platform/sdk/LocalAnalyticsSdk.h"

#include <filesystem>
#include <fstream>

#include "platform/Background.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Time.h"

const char* IAnalyticsSdk::StatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

// out_ is built from the member because the parameter has been moved from by then. This relies on
// filePath_ being declared before out_.
LocalAnalyticsSdk::LocalAnalyticsSdk(std::string filePath)
    : filePath_(std::move(filePath)), out_(filePath_, "LocalAnalyticsSdk") {}

LocalAnalyticsSdk::~LocalAnalyticsSdk() {
    if (check_.valid())
        check_.wait();
}

std::string LocalAnalyticsSdk::DefaultFilePath() {
    return (std::filesystem::path(Application::persistentDataPath()) / kDefaultFileName).string();
}

IAnalyticsSdk::DependencyStatus LocalAnalyticsSdk::CheckFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    // Append mode creates a missing file and keeps the contents of an existing one. The error code
    // from creating the folder is not read, because a missing folder makes this open fail anyway.
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    return probe ? DependencyStatus::Available : DependencyStatus::UnavailablePermission;
}

void LocalAnalyticsSdk::CheckDependenciesAsync(std::function<void(DependencyStatus)> onComplete) {
    // The future stays valid until Poll collects it, so a second call throws even if the worker
    // has finished but its result has not been polled yet.
    if (check_.valid())
        throw std::logic_error("LocalAnalyticsSdk: a dependency check is already running");
    onCheckComplete_ = std::move(onComplete);
    check_ = Background::Run(CheckFile, filePath_);
}

void LocalAnalyticsSdk::Poll() {
    if (!check_.valid() || check_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const DependencyStatus status = check_.get();
    // get() has already made check_ invalid, and the callback leaves its member before it runs, so
    // a callback may start a new check without losing the one it stores.
    auto callback = std::move(onCheckComplete_);
    onCheckComplete_ = nullptr;
    if (callback)
        callback(status);
}

// Waits without delivering: the callback stays stored until a later Poll.
void LocalAnalyticsSdk::WaitForPendingWork() {
    if (check_.valid())
        check_.wait();
}

void LocalAnalyticsSdk::WaitForCheck() {
    if (check_.valid())
        check_.wait();
    Poll();
}

void LocalAnalyticsSdk::WriteLine(const std::string& line) {
    out_.Append(line);
}

namespace {

Json LineHead() {
    Json line = Json::object();
    line["time"] = Clock::UnixSecondsPrecise();
    return line;
}

Json ParameterValue(const IAnalyticsSdk::Parameter& p) {
    // Each alternative keeps its own JSON type, so a number is written bare and a string in
    // quotes.
    return std::visit([](const auto& v) { return Json(v); }, p.value);
}

}  // namespace

void LocalAnalyticsSdk::LogEvent(const std::string& name) {
    LogEvent(name, {});
}

void LocalAnalyticsSdk::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    Json line = LineHead();
    line["event"] = name;
    // Starting from an object makes an event without parameters write {}. If a name occurs twice,
    // the last value wins.
    Json params = Json::object();
    for (const Parameter& p : parameters)
        params[p.name] = ParameterValue(p);
    line["parameters"] = std::move(params);
    WriteLine(JsonUtility::Dump(line, false));
}

void LocalAnalyticsSdk::SetUserProperty(const std::string& key, const std::string& value) {
    Json line = LineHead();
    line["userProperty"] = key;
    line["value"] = value;
    WriteLine(JsonUtility::Dump(line, false));
}
