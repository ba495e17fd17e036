#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"
#include "services/IVibrator.h"

namespace Oxnar::HyperCasual {

// The game's one way to everything that is not gameplay: level events, advertisements, A/B groups and
// vibration. This is the part the level loop needs; the ad service, analytics and the service record plug in
// behind the same operations.
class SystemService : public Component, public IVibrator {
public:
    struct AbTestEntry {
        int index = 0;
        std::string prefix;
        std::vector<std::string> values;

        AbTestEntry() = default;
        AbTestEntry(int index_, std::string prefix_, std::vector<std::string> values_)
            : index(index_), prefix(std::move(prefix_)), values(std::move(values_)) {}
        static AbTestEntry CreateBool(int index, std::string prefix) {
            return AbTestEntry(index, std::move(prefix), {"on", "off"});
        }
    };
    using Entries = std::vector<std::optional<AbTestEntry>>;

    void ManualStart(const Entries& abTestEntries, std::function<void()> onTestGroupAssign);
    void ManualUpdate(float deltaTime);

    bool GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry, bool defaultValue) const;
    int GetTestGroupIntValue(const std::optional<AbTestEntry>& entry, int defaultValue) const;

    void OnLevelStart(bool report);
    void OnLevelEnd(bool report);
    void OnLevelFail(bool report);

    bool AdPlaying() const { return adPlaying_; }
    bool LastAdShown() const { return lastAdShown_; }
    bool LastRewardedReceived() const { return lastRewardedReceived_; }
    void LoadRewarded();
    bool RewardedReady() const { return rewardedReady_; }
    Routine CoShowInterstitial();
    Routine CoShowRewarded();

    // IVibrator
    bool HasVibrator() const override { return false; }
    bool VibrationEnabled() const override { return vibrationEnabled_; }
    void SetEnableVibration(bool enabled) override { vibrationEnabled_ = enabled; }
    void VibrateWeak() override {}
    void VibrateStrong() override { ++strongVibrations_; }

    // Stand-in advertisement outcomes until the ad service is wired in (tests set them).
    struct AdStandIn {
        bool interstitialShows = false;
        bool rewardedGrants = false;
        float adSeconds = 0.5f;
    };
    AdStandIn adStandIn;
    int strongVibrations() const { return strongVibrations_; }
    int interstitialsShown() const { return interstitialsShown_; }
    std::vector<std::optional<std::string>> testGroupValues;

private:
    Routine CoPlayAd(bool rewarded);

    bool adPlaying_ = false;
    bool lastAdShown_ = false;
    bool lastRewardedReceived_ = false;
    bool rewardedReady_ = false;
    bool vibrationEnabled_ = true;
    int strongVibrations_ = 0;
    int interstitialsShown_ = 0;
    int levelStarts_ = 0;
    Entries entries_;
};

}  // namespace Oxnar::HyperCasual
