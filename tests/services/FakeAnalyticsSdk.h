/*
 * Stands in for the real analytics SDK so that tests can decide when its dependency check ends and
 * read back what was sent. A check stores its callback; FinishCheck sets the result and polls at
 * once, so a waiting callback runs before it returns, while a check begun later completes at its
 * first Poll. Events and user properties go into one list, which keeps their order relative to
 * each other.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/sdk/IAnalyticsSdk.h"

// Records every SDK call in order. The dependency check finishes at the first Poll after the test calls
// FinishCheck.
class FakeAnalyticsSdk : public IAnalyticsSdk {
public:
    struct Call {
        std::string kind;  // "event" or "property"
        std::string name;
        std::vector<Parameter> parameters;
        std::string value;  // property value
    };

    void CheckDependenciesAsync(std::function<void(DependencyStatus)> onComplete) override {
        ++checksStarted;
        // The count above has already gone up, so a check that throws is counted too, but its
        // callback is not stored.
        if (throwOnCheck)
            throw std::runtime_error("check cannot start");
        onComplete_ = std::move(onComplete);
    }
    void Poll() override {
        if (!finished_ || !onComplete_)
            return;
        // The member is emptied before the call, so a further Poll cannot repeat the callback, and
        // the callback may start a new check without having it erased.
        auto callback = std::move(onComplete_);
        onComplete_ = nullptr;
        callback(status_);
    }
    void FinishCheck(DependencyStatus status) {
        finished_ = true;
        status_ = status;
        Poll();
    }
    void LogEvent(const std::string& name) override { calls.push_back({"event", name, {}, ""}); }
    void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override {
        calls.push_back({"event", name, parameters, ""});
    }
    void SetUserProperty(const std::string& key, const std::string& value) override {
        calls.push_back({"property", key, {}, value});
    }

    // "event:level_start", "property:test_group_0=" ...
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.kind == "event" ? "event:" + c.name : "property:" + c.name + "=" + c.value);
        return out;
    }
    bool HasCheckPending() const { return static_cast<bool>(onComplete_); }

    std::vector<Call> calls;
    int checksStarted = 0;
    bool throwOnCheck = false;

private:
    std::function<void(DependencyStatus)> onComplete_;
    bool finished_ = false;
    DependencyStatus status_ = DependencyStatus::Available;
};

// The value of the parameter called name, as text ("" when absent).
inline std::string ParamText(const FakeAnalyticsSdk::Call& call, const std::string& name) {
    for (const auto& p : call.parameters) {
        if (p.name != name)
            continue;
        // A whole number prints plainly and a double in its shortest form, so 1.5 gives "1.5" and
        // 100.0 gives "100".
        if (auto* i = std::get_if<std::int64_t>(&p.value))
            return std::to_string(*i);
        if (auto* d = std::get_if<double>(&p.value))
            return fmt::format("{}", *d);
        return std::get<std::string>(p.value);
    }
    return "";
}
