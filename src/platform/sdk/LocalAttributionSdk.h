#pragma once

#include "platform/sdk/IAttributionSdk.h"
#include "platform/sdk/JsonLinesRecorder.h"

// The first attribution SDK of a machine without one: records each call as a JSON line in
// "attribution_events.jsonl" in the data folder. The app token itself is never written; only whether one was
// given.
class LocalAttributionSdk : public IAttributionSdk {
public:
    static constexpr const char* kDefaultFileName = "attribution_events.jsonl";

    // fileName "" records in memory only.
    explicit LocalAttributionSdk(std::string fileName = kDefaultFileName) : recorder_(std::move(fileName)) {}

    void Start(const std::string& appToken, Environment environment) override;
    void TrackAdRevenue(const AdRevenue& adRevenue) override;

    const JsonLinesRecorder& recorder() const { return recorder_; }
    bool Started() const { return started_; }

private:
    JsonLinesRecorder recorder_;
    bool started_ = false;
};
