#pragma once

#include <string>

#include "platform/Json.h"
#include "services/AdKeys.h"

namespace Oxnar {

// The game's own keys. They are configuration, read from the resource "Config/AdKeys" when the provider is
// created, and never written to the log: a missing file or a value of the wrong form is reported by the
// field's name only. A missing or unreadable file leaves every key empty, so advertising stays off.
class AdKeysInkfoil : public AdKeys {
public:
    static constexpr const char* kClassName = "AdKeysInkfoil";
    static constexpr const char* kResourcePath = "Config/AdKeys";

    struct Values {
        std::string mediationSdkKey;
        std::string interstitialAdUnitId;
        std::string rewardedAdUnitId;
        std::string bannerAdUnitId;
        std::string conversionApiKey;
        std::string attributionAppToken;
        JSON_FIELDS(Values, mediationSdkKey, interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId,
                    conversionApiKey, attributionAppToken)
    };

    AdKeysInkfoil();

    std::string MediationSdkKey() const override { return values_.mediationSdkKey; }
    std::string InterstitialAdUnitId() const override { return values_.interstitialAdUnitId; }
    std::string RewardedAdUnitId() const override { return values_.rewardedAdUnitId; }
    std::string BannerAdUnitId() const override { return values_.bannerAdUnitId; }
    std::string ConversionApiKey() const override { return values_.conversionApiKey; }
    std::string AttributionAppToken() const override { return values_.attributionAppToken; }

    // Reads the keys from text; false (logged by field name, no value) when the text is not a key record.
    static bool Parse(const std::string& text, Values& out);
    // Warns about each non-empty value that does not have its key's form; true when all fit.
    static bool CheckForms(const Values& values);

private:
    Values values_;
};

}  // namespace Oxnar
