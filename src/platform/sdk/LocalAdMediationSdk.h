#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sdk/IAdMediationSdk.h"

// The ad-mediation SDK of a machine without one. It initialises after a short delay and then reports the
// country code and consent state it was given; loads take a set latency and fail at a set rate; a shown
// advertisement is a full-screen screen of its own, held here as data (CurrentAd) for a renderer or a test to
// draw and drive: a countdown, then the close button, and Close(). A rewarded advertisement grants its reward
// only when watched to the end. Every callback is delivered from Poll, on the main thread.
//
// In chaos mode it misbehaves as SDKs in the field do: callbacks are dropped, held back by a bounded random
// time, delivered twice or swapped with their neighbour, on top of the load and display failure rates. All of
// it is drawn from one generator seeded with Settings::seed, so a run repeats.
class LocalAdMediationSdk : public IAdMediationSdk {
public:
    struct Chaos {
        bool enabled = false;
        float dropRate = 0.05f;           // a callback is never delivered
        float delayRate = 0.3f;           // a callback is held back by up to maxDelaySeconds
        float maxDelaySeconds = 0.8f;     // bound of a hold-back
        float duplicateRate = 0.1f;       // a callback is delivered twice (each copy delayed on its own)
        float reorderRate = 0.2f;         // a callback swaps places with the next one due in the same Poll
        float loadFailureRate = 0.3f;     // at least this share of loads fails
        float displayFailureRate = 0.1f;  // at least this share of shows fails
    };
    // What chaos mode did, for tests and diagnostics.
    struct ChaosCounts {
        int dropped = 0;
        int delayed = 0;
        int duplicated = 0;
        int reordered = 0;
    };

    struct Settings {
        float initDelaySeconds = 0.5f;
        std::string countryCode = "US";
        ConsentDialogState consentDialogState = ConsentDialogState::DoesNotApply;
        bool hasUserConsent = false;
        float loadLatencySeconds = 1.0f;
        float loadFailureRate = 0.0f;     // 0 to 1
        float displayFailureRate = 0.0f;  // 0 to 1
        float adSeconds = 5.0f;           // countdown before the close button appears
        double revenuePerImpression = 0.002;
        std::string networkName = "LocalNetwork";
        std::uint32_t seed = 1;
        // The stand-in's own player, for a build that draws no advertisement screen: closes the
        // advertisement by itself autoCloseAfterSeconds after it came up, or as soon as its close button is
        // up when that is negative. Off: a presenter or a test calls Close().
        bool autoClose = false;
        float autoCloseAfterSeconds = -1.0f;
        Chaos chaos;
    };

    // The environment variable that makes every load of the game's stand-in fail ("1"), to try the game
    // without advertisements.
    static constexpr const char* kFailEnvironmentVariable = "STROKEBLADE_AD_FAIL";
    // The environment variable that turns chaos mode on ("1"), to play the game with a misbehaving SDK.
    static constexpr const char* kChaosEnvironmentVariable = "STROKEBLADE_AD_CHAOS";
    // The settings of the game's own stand-in: it closes its advertisements itself, every load fails when
    // STROKEBLADE_AD_FAIL is 1, and it runs in chaos mode when STROKEBLADE_AD_CHAOS is 1.
    static Settings GameSettings();

    // The advertisement on screen.
    struct AdScreen {
        std::string adUnitId;
        bool rewarded = false;
        float secondsLeft = 0.0f;     // countdown shown to the player
        bool closeAvailable = false;  // the close button is up
        bool watchedToEnd = false;
        float secondsUp = 0.0f;  // since it came up
        int impression = 0;      // the show request it answers (ShowRequests at the time)
    };

    struct Banner {
        BannerPosition position = BannerPosition::BottomCenter;
        Color background{0.0f, 0.0f, 0.0f, 0.0f};
        bool visible = false;
        int clicks = 0;
    };

    LocalAdMediationSdk();
    explicit LocalAdMediationSdk(Settings settings);

    Settings& settings() { return settings_; }

    void SetSdkKey(const std::string& sdkKey) override;
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    Configuration GetConfiguration() const override;
    bool HasUserConsent() const override { return settings_.hasUserConsent; }
    void SetHasUserConsent(bool consent) override { settings_.hasUserConsent = consent; }

    void LoadInterstitial(const std::string& adUnitId) override { Load(adUnitId, false); }
    bool IsInterstitialReady(const std::string& adUnitId) const override { return IsReady(adUnitId, false); }
    void ShowInterstitial(const std::string& adUnitId) override { Show(adUnitId, false); }
    void LoadRewardedAd(const std::string& adUnitId) override { Load(adUnitId, true); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override { return IsReady(adUnitId, true); }
    void ShowRewardedAd(const std::string& adUnitId) override { Show(adUnitId, true); }

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, Color color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    // The player tapped the visible banner (a real banner would open its advertiser's page).
    void ClickBanner(const std::string& adUnitId);

    void ShowMediationDebugger() override;
    bool MediationDebuggerOpen() const { return debuggerOpen_; }
    void CloseMediationDebugger() { debuggerOpen_ = false; }

    void Poll(float unscaledDeltaTime) override;

    // The advertisement on screen, or none.
    const AdScreen* CurrentAd() const { return screen_ ? &*screen_ : nullptr; }
    // The player closes the advertisement on screen (false when there is none). Its callbacks follow at the
    // next Poll.
    bool Close();

    const std::string& SdkKey() const { return sdkKey_; }
    const Banner* FindBanner(const std::string& adUnitId) const;
    int LoadRequests() const { return loadRequests_; }
    // Advertisements that came up on screen.
    int InterstitialShows() const { return interstitialShows_; }
    int RewardedShows() const { return rewardedShows_; }
    // Show requests so far, displayed or failed; each callback of a show carries its number.
    int ShowRequests() const { return showRequests_; }
    // While a callback is being delivered: the show request it belongs to (0 for a load or banner callback,
    // and outside delivery).
    int DeliveringImpression() const { return deliveringImpression_; }
    const ChaosCounts& Counts() const { return chaosCounts_; }

    // An interstitial or rewarded ad unit the stand-in has been asked to load, and where its load stands.
    enum class SlotState { Empty, Loading, Ready };
    struct Slot {
        SlotState state = SlotState::Empty;
        float secondsLeft = 0.0f;
    };
    using Key = std::pair<bool, std::string>;  // rewarded, ad unit id
    static const char* SlotStateName(SlotState state);

    // Read-only views for the diagnostics screen: every ad unit seen, interstitials first, each kind in id
    // order; the banners created; whether a key was given (never the key itself).
    const std::map<Key, Slot>& AdUnits() const { return slots_; }
    const std::map<std::string, Banner>& Banners() const { return banners_; }
    bool HasSdkKey() const { return !sdkKey_.empty(); }
    const Settings& settings() const { return settings_; }

private:
    struct Pending {
        double dueSeconds = 0.0;  // on the stand-in's own clock
        int impression = 0;
        std::function<void()> callback;
    };

    void Load(const std::string& adUnitId, bool rewarded);
    bool IsReady(const std::string& adUnitId, bool rewarded) const;
    void Show(const std::string& adUnitId, bool rewarded);
    void FinishLoad(const Key& key, Slot& slot);
    bool Roll(float rate);
    float LoadFailureRate() const;
    float DisplayFailureRate() const;
    AdInfo MakeInfo(const std::string& adUnitId, const char* placement) const;
    void Queue(std::function<void()> callback, int impression = 0);
    void QueueCopy(const std::function<void()>& callback, int impression);
    void TakeDue();
    void ShuffleNeighbours();
    void DeliverPending();
    void AdvanceScreen(float dt);

    Settings settings_;
    std::mt19937 random_;
    std::string sdkKey_;
    bool initializing_ = false;
    bool initialized_ = false;
    float initSecondsLeft_ = 0.0f;
    std::map<Key, Slot> slots_;
    std::map<std::string, Banner> banners_;
    std::optional<AdScreen> screen_;
    bool debuggerOpen_ = false;
    int loadRequests_ = 0;
    int interstitialShows_ = 0;
    int rewardedShows_ = 0;
    int showRequests_ = 0;
    int deliveringImpression_ = 0;
    double clockSeconds_ = 0.0;
    ChaosCounts chaosCounts_;
    std::vector<Pending> pending_;
    std::vector<Pending> delivering_;
};
