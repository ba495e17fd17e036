/*
 * Stores five advertising keys passed to the constructor and returns a copy of the matching one
 * from each overridden AdKeys accessor.
 */
#pragma once

#include <string>

#include "services/AdKeys.h"

namespace Oxnar {

// Keys given by hand; never picked by AdKeys::Instantiate. Its attribution app token is none.
class AdKeysManual : public AdKeys {
public:
    static constexpr const char* kClassName = "AdKeysManual";

    // Each parameter hides the field of the same name, so the name inside the parentheses is the
    // argument. Arguments come by value and are moved on.
    AdKeysManual(std::string mediationSdkKey, std::string interstitialAdUnitId, std::string rewardedAdUnitId,
                 std::string bannerAdUnitId, std::string conversionApiKey)
        : mediationSdkKey(std::move(mediationSdkKey)),
          interstitialAdUnitId(std::move(interstitialAdUnitId)),
          rewardedAdUnitId(std::move(rewardedAdUnitId)),
          bannerAdUnitId(std::move(bannerAdUnitId)),
          conversionApiKey(std::move(conversionApiKey)) {}

    std::string MediationSdkKey() const override { return mediationSdkKey; }
    std::string InterstitialAdUnitId() const override { return interstitialAdUnitId; }
    std::string RewardedAdUnitId() const override { return rewardedAdUnitId; }
    std::string BannerAdUnitId() const override { return bannerAdUnitId; }
    std::string ConversionApiKey() const override { return conversionApiKey; }

    // Public and writable: an assignment here shows in the next accessor call, since nothing is
    // cached.
    std::string mediationSdkKey;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string bannerAdUnitId;
    std::string conversionApiKey;
};

}  // namespace Oxnar
