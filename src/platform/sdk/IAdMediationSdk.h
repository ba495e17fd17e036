#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/sdk/SdkEvent.h"

// What the game needs of an ad-mediation SDK: initialisation with a key, the country and consent state it
// learns, interstitial and rewarded advertisements (load, ready, show) with their callbacks, a banner and the
// SDK's own diagnostics screen. Callbacks are delivered on the main thread, from Poll.
class IAdMediationSdk {
public:
    enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
    enum class BannerPosition { TopCenter, BottomCenter };

    struct Configuration {
        std::string countryCode;
        ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    };
    struct AdInfo {
        std::string adUnitIdentifier;
        std::string networkName;
        std::string placement;
        double revenue = 0.0;
    };
    struct ErrorInfo {
        int code = 0;
        std::string message;
    };
    struct Reward {
        std::string label;
        int amount = 0;
    };

    struct Events {
        SdkEvent<const Configuration&> initialized;
        SdkEvent<const std::string&, const ErrorInfo&> interstitialLoadFailed;
        SdkEvent<const std::string&, const ErrorInfo&, const AdInfo&> interstitialDisplayFailed;
        SdkEvent<const std::string&, const AdInfo&> interstitialHidden;
        SdkEvent<const std::string&, const AdInfo&> interstitialRevenuePaid;
        SdkEvent<const std::string&, const ErrorInfo&> rewardedLoadFailed;
        SdkEvent<const std::string&, const ErrorInfo&, const AdInfo&> rewardedDisplayFailed;
        SdkEvent<const std::string&, const AdInfo&> rewardedHidden;
        SdkEvent<const std::string&, const AdInfo&> rewardedRevenuePaid;
        SdkEvent<const std::string&, const Reward&, const AdInfo&> rewardedReceivedReward;
        SdkEvent<const std::string&, const AdInfo&> bannerRevenuePaid;
    };

    virtual ~IAdMediationSdk() = default;

    Events& events() { return events_; }

    virtual void SetSdkKey(const std::string& sdkKey) = 0;
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;
    virtual Configuration GetConfiguration() const = 0;
    virtual bool HasUserConsent() const = 0;
    virtual void SetHasUserConsent(bool consent) = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, Color color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

    virtual void ShowMediationDebugger() = 0;

    // Main thread, once per rendered frame with the real frame time: advances the SDK's own work and delivers
    // its callbacks.
    virtual void Poll(float unscaledDeltaTime) = 0;

    static const char* ConsentDialogStateName(ConsentDialogState state) {
        switch (state) {
            case ConsentDialogState::Applies:
                return "Applies";
            case ConsentDialogState::DoesNotApply:
                return "DoesNotApply";
            default:
                return "Unknown";
        }
    }

protected:
    Events events_;
};
