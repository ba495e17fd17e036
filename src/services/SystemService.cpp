#include "services/SystemService.h"

#include "platform/Log.h"

namespace Oxnar::HyperCasual {

void SystemService::ManualStart(const Entries& abTestEntries, std::function<void()> onTestGroupAssign) {
    entries_ = abTestEntries;
    if (onTestGroupAssign) onTestGroupAssign();
}

void SystemService::ManualUpdate(float) {}

bool SystemService::GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry, bool defaultValue) const {
    if (!entry) return defaultValue;
    return defaultValue;
}

int SystemService::GetTestGroupIntValue(const std::optional<AbTestEntry>& entry, int defaultValue) const {
    if (!entry) return defaultValue;
    return defaultValue;
}

void SystemService::OnLevelStart(bool) { ++levelStarts_; }

void SystemService::OnLevelEnd(bool) {}

void SystemService::OnLevelFail(bool) {}

void SystemService::LoadRewarded() { rewardedReady_ = true; }

Routine SystemService::CoPlayAd(bool rewarded) {
    bool shows = rewarded ? rewardedReady_ : adStandIn.interstitialShows;
    lastAdShown_ = false;
    lastRewardedReceived_ = false;
    if (!shows) co_return;
    adPlaying_ = true;
    if (!rewarded) ++interstitialsShown_;
    co_await Routine::Seconds(adStandIn.adSeconds);
    adPlaying_ = false;
    lastAdShown_ = true;
    if (rewarded) {
        lastRewardedReceived_ = adStandIn.rewardedGrants;
        rewardedReady_ = false;
    }
}

Routine SystemService::CoShowInterstitial() { return CoPlayAd(false); }

Routine SystemService::CoShowRewarded() { return CoPlayAd(true); }

}  // namespace Oxnar::HyperCasual
