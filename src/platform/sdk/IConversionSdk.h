#pragma once

#include <string>

// The second attribution SDK, addressed by the instance for an API key: registration for ad-network
// attribution, connecting, and conversion value updates.
class IConversionSdk {
public:
    virtual ~IConversionSdk() = default;
    virtual void RegisterAppForAdNetworkAttribution(const std::string& apiKey) = 0;
    virtual void Connect(const std::string& apiKey) = 0;
    virtual void UpdateConversionValue(const std::string& apiKey, int conversionValue) = 0;
};
