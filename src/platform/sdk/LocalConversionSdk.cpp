/*
 * Records conversion calls as JSON lines, with the public methods sharing RecordCall, which
 * reduces the API key to whether it is non-empty.
 */
#include "platform/sdk/LocalConversionSdk.h"

void LocalConversionSdk::RecordCall(const char* call, const std::string& apiKey, Json extra) {
    Json line{{"sdk", "conversion"}, {"call", call}, {"apiKeyGiven", !apiKey.empty()}};
    // Extra fields are laid over the common ones, so one named "call" would replace it. {"value":
    // 5} adds one field; the default empty object adds none.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        line[it.key()] = it.value();
    recorder_.Record(std::move(line));
}

void LocalConversionSdk::RegisterAppForAdNetworkAttribution(const std::string& apiKey) {
    RecordCall("registerAppForAdNetworkAttribution", apiKey);
}

void LocalConversionSdk::Connect(const std::string& apiKey) {
    RecordCall("connect", apiKey);
}

void LocalConversionSdk::UpdateConversionValue(const std::string& apiKey, int conversionValue) {
    RecordCall("updateConversionValue", apiKey, Json{{"value", conversionValue}});
}
