#pragma once

#include "platform/sdk/IConversionSdk.h"
#include "platform/sdk/JsonLinesRecorder.h"

// The second attribution SDK of a machine without one: records each call as a JSON line in
// "conversion_events.jsonl" in the data folder. The API key is never written.
class LocalConversionSdk : public IConversionSdk {
public:
    static constexpr const char* kDefaultFileName = "conversion_events.jsonl";

    explicit LocalConversionSdk(std::string fileName = kDefaultFileName) : recorder_(std::move(fileName)) {}

    void RegisterAppForAdNetworkAttribution(const std::string& apiKey) override;
    void Connect(const std::string& apiKey) override;
    void UpdateConversionValue(const std::string& apiKey, int conversionValue) override;

    const JsonLinesRecorder& recorder() const { return recorder_; }

private:
    void RecordCall(const char* call, const std::string& apiKey, Json extra = Json::object());
    JsonLinesRecorder recorder_;
};
