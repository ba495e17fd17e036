#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "platform/sdk/IAdMediationSdk.h"
#include "platform/sdk/IConversionSdk.h"
#include "platform/sdk/ISocialSdk.h"
#include "services/AdKeys.h"
#include "services/IAdAnalytics.h"

class GameObject;

namespace Oxnar::HyperCasual {

class SystemService;

// Keeps one interstitial and one rewarded advertisement loaded through the ad-mediation SDK, retrying failed
// loads after 2, 4, 8 ... 64 s, shows one on request and reports the outcome through LastAdShown and
// LastRewardedReceived. While an advertisement is up it offers, after emergencyNextButtonWaitTime, an
// emergency next button that ends the wait. Once the SDK is up it learns the country and the consent state,
// turns ad revenue into analytics events and reports the conversion value during the first day.
//
// The system service runs CoStart once, calls ManualUpdate every rendered frame and forwards the game's
// requests. Until CoStart has found the SDK initialised the service does nothing.
//
// SDK callbacks can come late, twice or out of order. A hidden or display-failed callback counts only for a
// show still waiting for its end (one per show), and a reward only while a rewarded show runs, so a stray
// callback neither ends nor rewards another show. A rewarded show closed before its reward arrived waits up
// to lateRewardWaitTime for it. A load that neither becomes ready nor fails within loadTimeout counts as
// failed.
class AdService : public Component {
public:
    // Load timer sentinels: idle below -kThreshold, ready above kThreshold.
    static constexpr float kIdle = -3.4028235e38f;
    static constexpr float kReady = 3.4028235e38f;
    static constexpr float kThreshold = 1e10f;
    // A load asked for now is requested on the next frame.
    static constexpr float kLoadSoon = 0.001f;
    static constexpr int kMaxConversionValue = 63;

    AdService();
    ~AdService() override;
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    void Configure(FieldReader& fields) override;
    void OnDestroy() override;

    // Before CoStart: the SDKs to use (none: the process-wide ones of SdkRegistry).
    void SetSdks(IAdMediationSdk* mediation, IConversionSdk* conversion, ISocialSdk* social);

    Routine CoStart(SystemService* systemService, IAdAnalytics* analytics);
    // Once per rendered frame; reads the unscaled frame time.
    void ManualUpdate();

    void LoadRewarded();
    Routine CoShowInterstitial() { return CoShow(false); }
    Routine CoShowRewarded() { return CoShow(true); }
    void HideBanner() { bannerDisableRequested = true; }
    void ShowMediationDebugger();
    // The click handler of the emergency next button.
    void OnClickEmergencyNextButton();

    void TryUpdateConversionValue(int interstitialCount, int rewardedCount,
                                  const std::string& firstOpenTimeStr);
    static int CalcConversionValue(int interstitialCount, int rewardedCount);
    // "yyyy-MM-dd HH:mm:ss" (or with a "T" between, and a trailing "Z"), universal time; false when text does
    // not read as a date and time.
    static bool ParseUniversalTime(const std::string& text, Clock::TimePoint& out);

    bool Playing() const { return playing_; }
    bool LastAdShown() const { return lastAdShown_; }
    bool LastRewardedReceived() const { return lastRewardedReceived_; }
    bool IsInChina() const { return isInChina_; }
    bool NeedGdprDialog() const { return needGdprDialog_; }
    bool InterstitialReady() const { return interstitialLoadTimer > kThreshold; }
    bool RewardedReady() const { return rewardedLoadTimer > kThreshold; }
    bool IsInterstitialQueued() const { return IsQueued(interstitialLoadTimer); }
    bool IsRewardedQueued() const { return IsQueued(rewardedLoadTimer); }
    bool IsInterstitialLoading() const { return IsLoading(interstitialLoadTimer); }
    bool IsRewardedLoading() const { return IsLoading(rewardedLoadTimer); }
    bool EmergencyNextButtonVisible() const { return emergencyButtonVisible_; }
    const AdKeys* Keys() const { return adKeys_.get(); }
    // The mediation SDK in use; none before CoStart.
    IAdMediationSdk* MediationSdk() const { return mediation_; }

    // Scene values.
    float emergencyNextButtonWaitTime = 5.0f;
    float checkLoadStateInterval = 1.0f;
    GameObject* emergencyNextButton = nullptr;
    // Unscaled seconds a rewarded show closed without its reward waits for a reward that comes late.
    float lateRewardWaitTime = 1.0f;
    // Unscaled seconds a load may stay unanswered before it counts as failed; 0 or less: no limit.
    float loadTimeout = 30.0f;

    // Load state, readable for diagnostics.
    int interstitialLoadFailCount = 0;
    int rewardedLoadFailCount = 0;
    float interstitialLoadTimer = 0.0f;
    float rewardedLoadTimer = 0.0f;
    float loadStateCheckTimer = 0.0f;
    bool bannerDisableRequested = false;

    // The key provider CoStart creates, and the universal clock of the conversion value (tests replace them).
    std::function<std::unique_ptr<AdKeys>()> keysFactory = [] { return AdKeys::Instantiate(); };
    std::function<Clock::TimePoint()> utcNow = [] { return Clock::UtcNow(); };

private:
    enum class Kind { Interstitial, Rewarded };
    // How the wait for a shown advertisement ended.
    enum class WaitEnd { None, Closed, Failed, Emergency };

    static bool IsQueued(float timer) { return timer > -kThreshold && timer < kThreshold; }
    static bool IsLoading(float timer) { return timer > -kThreshold && timer <= 0.0f; }

    Routine CoShow(bool rewarded);
    Routine CoWaitAd();
    Routine CoWaitLateReward();
    bool WaitingFor(Kind kind) const { return showRunning_ && showingKind_ == kind; }
    bool TakeShowEnd(Kind kind, const char* callbackName);
    void EndWait(WaitEnd end);
    void CheckLoadTimeout(Kind kind, float dt);
    void OnRewardReceived();
    void EnableAdvertiserTracking();
    void SubscribeCallbacks();
    void UnsubscribeCallbacks();
    void LearnCountry();
    void LearnConsent();
    void LoadInternal(Kind kind);
    void OnLoadFailed(Kind kind);
    void PollReadiness(Kind kind);
    void SetEmergencyButtonVisible(bool visible);
    void OnInterstitialHidden();
    void OnInterstitialDisplayFailed();
    void OnRewardedHidden();
    void OnRewardedDisplayFailed();
    void SendRevenueEvent(const char* placement, double revenue);
    std::string AdUnitId(Kind kind) const;

    IAdMediationSdk* mediation_ = nullptr;
    IConversionSdk* conversion_ = nullptr;
    ISocialSdk* social_ = nullptr;
    SystemService* systemService_ = nullptr;
    IAdAnalytics* analytics_ = nullptr;
    std::unique_ptr<AdKeys> adKeys_;
    std::vector<std::function<void()>> unsubscribers_;

    bool playing_ = false;
    bool lastAdShown_ = false;
    bool lastRewardedReceived_ = false;
    bool isInChina_ = false;
    bool needGdprDialog_ = false;
    bool emergencyButtonVisible_ = false;

    // The show routine in progress (through its late-reward wait) and the kind it shows.
    bool showRunning_ = false;
    Kind showingKind_ = Kind::Interstitial;
    WaitEnd waitEnd_ = WaitEnd::None;
    // A show of the kind was requested and its hidden or display-failed callback has not come yet.
    bool interstitialEndOutstanding_ = false;
    bool rewardedEndOutstanding_ = false;
    // Unscaled seconds the current load of each kind has been unanswered.
    float interstitialLoadingSeconds_ = 0.0f;
    float rewardedLoadingSeconds_ = 0.0f;
};

}  // namespace Oxnar::HyperCasual
