#include "platform/sdk/LocalAdMediationSdk.h"

#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace {

constexpr int kErrorNoFill = 204;
constexpr int kErrorNotReady = -23;
constexpr int kErrorDisplay = -5201;

}  // namespace

LocalAdMediationSdk::LocalAdMediationSdk() : LocalAdMediationSdk(Settings{}) {}

LocalAdMediationSdk::Settings LocalAdMediationSdk::GameSettings() {
    Settings settings;
    settings.autoClose = true;
    const char* fail = std::getenv(kFailEnvironmentVariable);
    if (fail && std::strcmp(fail, "1") == 0) {
        settings.loadFailureRate = 1.0f;
        Log::Info(std::string("LocalAdMediationSdk: ") + kFailEnvironmentVariable + "=1, every load fails");
    }
    return settings;
}

LocalAdMediationSdk::LocalAdMediationSdk(Settings settings)
    : settings_(std::move(settings)), random_(settings_.seed) {
    pending_.reserve(8);
    delivering_.reserve(8);
}

void LocalAdMediationSdk::SetSdkKey(const std::string& sdkKey) {
    sdkKey_ = sdkKey;
}

void LocalAdMediationSdk::InitializeSdk() {
    if (initializing_ || initialized_)
        return;
    initializing_ = true;
    initSecondsLeft_ = settings_.initDelaySeconds;
}

IAdMediationSdk::Configuration LocalAdMediationSdk::GetConfiguration() const {
    if (!initialized_)
        return {};
    return Configuration{settings_.countryCode, settings_.consentDialogState};
}

void LocalAdMediationSdk::Load(const std::string& adUnitId, bool rewarded) {
    if (!initialized_ || adUnitId.empty())
        return;
    Slot& slot = slots_[Key{rewarded, adUnitId}];
    if (slot.state != SlotState::Empty)
        return;
    ++loadRequests_;
    slot.state = SlotState::Loading;
    slot.secondsLeft = settings_.loadLatencySeconds;
}

bool LocalAdMediationSdk::IsReady(const std::string& adUnitId, bool rewarded) const {
    auto it = slots_.find(Key{rewarded, adUnitId});
    return it != slots_.end() && it->second.state == SlotState::Ready;
}

bool LocalAdMediationSdk::Roll(float rate) {
    if (rate <= 0.0f)
        return false;
    if (rate >= 1.0f)
        return true;
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_) < rate;
}

IAdMediationSdk::AdInfo LocalAdMediationSdk::MakeInfo(const std::string& adUnitId,
                                                      const char* placement) const {
    return AdInfo{adUnitId, settings_.networkName, placement, settings_.revenuePerImpression};
}

void LocalAdMediationSdk::Show(const std::string& adUnitId, bool rewarded) {
    const char* placement = rewarded ? "rewarded" : "interstitial";
    const AdInfo info = MakeInfo(adUnitId, placement);
    auto it = slots_.find(Key{rewarded, adUnitId});
    const bool ready = it != slots_.end() && it->second.state == SlotState::Ready;
    const bool fails = !ready || screen_.has_value() || Roll(settings_.displayFailureRate);
    if (it != slots_.end() && ready)
        it->second.state = SlotState::Empty;  // a shown or failed advertisement is used up
    if (fails) {
        const ErrorInfo error{ready ? kErrorDisplay : kErrorNotReady,
                              ready ? "display failed" : "ad not ready"};
        Queue([this, adUnitId, error, info, rewarded] {
            if (rewarded)
                events_.rewardedDisplayFailed.Invoke(adUnitId, error, info);
            else
                events_.interstitialDisplayFailed.Invoke(adUnitId, error, info);
        });
        return;
    }
    screen_ = AdScreen{
        adUnitId, rewarded, settings_.adSeconds, settings_.adSeconds <= 0.0f, settings_.adSeconds <= 0.0f,
        0.0f};
    ++(rewarded ? rewardedShows_ : interstitialShows_);
    Queue([this, adUnitId, info, rewarded] {
        if (rewarded)
            events_.rewardedRevenuePaid.Invoke(adUnitId, info);
        else
            events_.interstitialRevenuePaid.Invoke(adUnitId, info);
    });
}

bool LocalAdMediationSdk::Close() {
    if (!screen_)
        return false;
    const AdScreen closed = *screen_;
    screen_.reset();
    const AdInfo info = MakeInfo(closed.adUnitId, closed.rewarded ? "rewarded" : "interstitial");
    Queue([this, closed, info] {
        if (!closed.rewarded) {
            events_.interstitialHidden.Invoke(closed.adUnitId, info);
            return;
        }
        if (closed.watchedToEnd)
            events_.rewardedReceivedReward.Invoke(closed.adUnitId, Reward{"reward", 1}, info);
        events_.rewardedHidden.Invoke(closed.adUnitId, info);
    });
    return true;
}

void LocalAdMediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    if (adUnitId.empty())
        return;
    banners_[adUnitId].position = position;
}

void LocalAdMediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, Color color) {
    auto it = banners_.find(adUnitId);
    if (it != banners_.end())
        it->second.background = color;
}

void LocalAdMediationSdk::ShowBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end() || it->second.visible)
        return;
    it->second.visible = true;
    const AdInfo info = MakeInfo(adUnitId, "banner");
    Queue([this, adUnitId, info] { events_.bannerRevenuePaid.Invoke(adUnitId, info); });
}

void LocalAdMediationSdk::HideBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it != banners_.end())
        it->second.visible = false;
}

const LocalAdMediationSdk::Banner* LocalAdMediationSdk::FindBanner(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it == banners_.end() ? nullptr : &it->second;
}

void LocalAdMediationSdk::ShowMediationDebugger() {
    debuggerOpen_ = true;
    Log::Info("LocalAdMediationSdk: mediation debugger opened");
}

void LocalAdMediationSdk::FinishLoad(const Key& key, Slot& slot) {
    if (!Roll(settings_.loadFailureRate)) {
        slot.state = SlotState::Ready;
        return;
    }
    slot.state = SlotState::Empty;
    const std::string adUnitId = key.second;
    const bool rewarded = key.first;
    Queue([this, adUnitId, rewarded] {
        const ErrorInfo error{kErrorNoFill, "no fill"};
        if (rewarded)
            events_.rewardedLoadFailed.Invoke(adUnitId, error);
        else
            events_.interstitialLoadFailed.Invoke(adUnitId, error);
    });
}

void LocalAdMediationSdk::Poll(float unscaledDeltaTime) {
    const float dt = unscaledDeltaTime > 0.0f ? unscaledDeltaTime : 0.0f;
    if (initializing_) {
        initSecondsLeft_ -= dt;
        if (initSecondsLeft_ <= 0.0f) {
            initializing_ = false;
            initialized_ = true;
            const Configuration configuration = GetConfiguration();
            Queue([this, configuration] { events_.initialized.Invoke(configuration); });
        }
    }
    for (auto& [key, slot] : slots_) {
        if (slot.state != SlotState::Loading)
            continue;
        slot.secondsLeft -= dt;
        if (slot.secondsLeft <= 0.0f)
            FinishLoad(key, slot);
    }
    AdvanceScreen(dt);
    DeliverPending();
}

void LocalAdMediationSdk::AdvanceScreen(float dt) {
    if (!screen_)
        return;
    screen_->secondsUp += dt;
    if (!screen_->watchedToEnd) {
        screen_->secondsLeft -= dt;
        if (screen_->secondsLeft <= 0.0f) {
            screen_->secondsLeft = 0.0f;
            screen_->closeAvailable = true;
            screen_->watchedToEnd = true;
        }
    }
    if (!settings_.autoClose)
        return;
    const bool closes = settings_.autoCloseAfterSeconds < 0.0f
                            ? screen_->closeAvailable
                            : screen_->secondsUp >= settings_.autoCloseAfterSeconds;
    if (closes)
        Close();
}

void LocalAdMediationSdk::DeliverPending() {
    // Callbacks may queue more (a hidden handler that loads again); those wait for the next Poll.
    delivering_.swap(pending_);
    for (auto& callback : delivering_)
        callback();
    delivering_.clear();
}
