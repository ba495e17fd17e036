#pragma once

#include "platform/sdk/ISocialSdk.h"
#include "platform/sdk/JsonLinesRecorder.h"

// The social SDK of a machine without one: the switch is recorded as a JSON line in "social_events.jsonl".
class LocalSocialSdk : public ISocialSdk {
public:
    static constexpr const char* kDefaultFileName = "social_events.jsonl";

    explicit LocalSocialSdk(std::string fileName = kDefaultFileName) : recorder_(std::move(fileName)) {}

    void SetAdvertiserTrackingEnabled(bool enabled) override {
        recorder_.Record(
            Json{{"sdk", "social"}, {"call", "setAdvertiserTrackingEnabled"}, {"enabled", enabled}});
    }
    const JsonLinesRecorder& recorder() const { return recorder_; }

private:
    JsonLinesRecorder recorder_;
};
