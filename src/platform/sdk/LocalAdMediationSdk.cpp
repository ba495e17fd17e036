/*
 * Simulates an ad network in memory: loads take time, a shown ad holds the single screen for a
 * countdown, and results reach the game as events. Load, Show and Close change state and put
 * callbacks into pending_; Poll advances the clock, start-up, loads and screen, then delivers what
 * is due. InitializeSdk and enough Polls to pass its delay must come before Load, and a load must
 * finish before Show can succeed. With chaos on, Queue may drop, delay or duplicate callbacks and
 * delivery may swap neighbours, all drawn from one seeded generator.
 */
#include "platform/sdk/LocalAdMediationSdk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace {

constexpr int kErrorNoFill = 204;
constexpr int kErrorNotReady = -23;
constexpr int kErrorDisplay = -5201;

bool EnvironmentSwitchOn(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

LocalAdMediationSdk::LocalAdMediationSdk() : LocalAdMediationSdk(Settings{}) {}

// The two switches are independent and may be combined: with both on, LoadFailureRate takes the
// higher rate, so every load still fails.
LocalAdMediationSdk::Settings LocalAdMediationSdk::GameSettings() {
    Settings settings;
    settings.autoClose = true;
    if (EnvironmentSwitchOn(kFailEnvironmentVariable)) {
        settings.loadFailureRate = 1.0f;
        Log::Info(std::string("LocalAdMediationSdk: ") + kFailEnvironmentVariable + "=1, every load fails");
    }
    if (EnvironmentSwitchOn(kChaosEnvironmentVariable)) {
        settings.chaos.enabled = true;
        Log::Info(std::string("LocalAdMediationSdk: ") + kChaosEnvironmentVariable +
                  "=1, callbacks are dropped, delayed, duplicated and reordered");
    }
    return settings;
}

LocalAdMediationSdk::LocalAdMediationSdk(Settings settings)
    : settings_(std::move(settings)), random_(settings_.seed) {
    pending_.reserve(16);
    delivering_.reserve(16);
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
    // The key holds the kind as well as the id, so an interstitial and a rewarded ad under one id
    // have separate slots. A slot already loading or ready keeps its state and timer, and the
    // request isn't counted.
    Slot& slot = slots_[Key{rewarded, adUnitId}];
    if (slot.state != SlotState::Empty)
        return;
    ++loadRequests_;
    slot.state = SlotState::Loading;
    slot.secondsLeft = settings_.loadLatencySeconds;
}

float LocalAdMediationSdk::LoadFailureRate() const {
    // Chaos can raise the rate but not lower it: 0.1 in the settings and 0.3 in chaos give 0.3,
    // while 0.5 and 0.3 give 0.5.
    return settings_.chaos.enabled ? std::max(settings_.loadFailureRate, settings_.chaos.loadFailureRate)
                                   : settings_.loadFailureRate;
}

float LocalAdMediationSdk::DisplayFailureRate() const {
    return settings_.chaos.enabled
               ? std::max(settings_.displayFailureRate, settings_.chaos.displayFailureRate)
               : settings_.displayFailureRate;
}

bool LocalAdMediationSdk::IsReady(const std::string& adUnitId, bool rewarded) const {
    auto it = slots_.find(Key{rewarded, adUnitId});
    return it != slots_.end() && it->second.state == SlotState::Ready;
}

bool LocalAdMediationSdk::Roll(float rate) {
    // Rates at or beyond 0 and 1 are settled without a draw, so they leave the random sequence
    // where it was.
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
    // Failed shows take a number too. It travels with the callbacks of this show and, through
    // screen_, with those of Close.
    const int impression = ++showRequests_;
    // The draw comes last, so the random sequence advances only for an ad that is ready while the
    // screen is free. A ready ad shown while another is up fails, and its slot is still emptied
    // below.
    const bool fails = !ready || screen_.has_value() || Roll(DisplayFailureRate());
    if (it != slots_.end() && ready)
        it->second.state = SlotState::Empty;  // a shown or failed advertisement is used up
    if (fails) {
        const ErrorInfo error{ready ? kErrorDisplay : kErrorNotReady,
                              ready ? "display failed" : "ad not ready"};
        Queue(
            [this, adUnitId, error, info, rewarded] {
                if (rewarded)
                    events_.rewardedDisplayFailed.Invoke(adUnitId, error, info);
                else
                    events_.interstitialDisplayFailed.Invoke(adUnitId, error, info);
            },
            impression);
        return;
    }
    // With no countdown the ad starts as closeable and watched to the end, so a rewarded one
    // closed at once still earns its reward.
    const bool noCountdown = settings_.adSeconds <= 0.0f;
    screen_ = AdScreen{adUnitId, rewarded, settings_.adSeconds, noCountdown, noCountdown, 0.0f, impression};
    ++(rewarded ? rewardedShows_ : interstitialShows_);
    Queue(
        [this, adUnitId, info, rewarded] {
            if (rewarded)
                events_.rewardedRevenuePaid.Invoke(adUnitId, info);
            else
                events_.interstitialRevenuePaid.Invoke(adUnitId, info);
        },
        impression);
}

bool LocalAdMediationSdk::Close() {
    if (!screen_)
        return false;
    const AdScreen closed = *screen_;
    screen_.reset();
    const AdInfo info = MakeInfo(closed.adUnitId, closed.rewarded ? "rewarded" : "interstitial");
    const std::string& id = closed.adUnitId;
    if (!closed.rewarded) {
        Queue([this, id, info] { events_.interstitialHidden.Invoke(id, info); }, closed.impression);
        return true;
    }
    // The reward is queued before the hidden event, so without chaos a rewardedHidden handler
    // already knows whether one was earned. An ad closed before its countdown ended gives none.
    if (closed.watchedToEnd) {
        Queue([this, id, info] { events_.rewardedReceivedReward.Invoke(id, Reward{"reward", 1}, info); },
              closed.impression);
    }
    Queue([this, id, info] { events_.rewardedHidden.Invoke(id, info); }, closed.impression);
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
    // Revenue is reported on each change from hidden to visible: repeated calls don't pay again,
    // but a hide followed by a show does.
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

void LocalAdMediationSdk::ClickBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end() || !it->second.visible)
        return;
    ++it->second.clicks;
    Log::Info("LocalAdMediationSdk: banner " + adUnitId + " clicked");
}

const LocalAdMediationSdk::Banner* LocalAdMediationSdk::FindBanner(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it == banners_.end() ? nullptr : &it->second;
}

const char* LocalAdMediationSdk::SlotStateName(SlotState state) {
    switch (state) {
        case SlotState::Loading:
            return "loading";
        case SlotState::Ready:
            return "ready";
        default:
            return "empty";
    }
}

void LocalAdMediationSdk::ShowMediationDebugger() {
    debuggerOpen_ = true;
    Log::Info("LocalAdMediationSdk: mediation debugger opened");
}

void LocalAdMediationSdk::FinishLoad(const Key& key, Slot& slot) {
    if (!Roll(LoadFailureRate())) {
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
    // A negative or NaN frame time counts as 0, so the clock can't run backwards.
    const float dt = unscaledDeltaTime > 0.0f ? unscaledDeltaTime : 0.0f;
    clockSeconds_ += dt;
    if (initializing_) {
        initSecondsLeft_ -= dt;
        if (initSecondsLeft_ <= 0.0f) {
            initializing_ = false;
            initialized_ = true;
            // Read after initialized_ is set, because GetConfiguration returns the defaults until
            // then.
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
    // Delivery comes last so that undelayed callbacks queued by the steps above go out in this
    // same Poll.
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
    // A negative autoCloseAfterSeconds waits for the countdown; otherwise the time on screen
    // decides, even before the countdown ends. With adSeconds 5 and autoCloseAfterSeconds 2, a
    // rewarded ad closes after about 2 seconds without a reward.
    const bool closes = settings_.autoCloseAfterSeconds < 0.0f
                            ? screen_->closeAvailable
                            : screen_->secondsUp >= settings_.autoCloseAfterSeconds;
    if (closes)
        Close();
}

void LocalAdMediationSdk::Queue(std::function<void()> callback, int impression) {
    if (!settings_.chaos.enabled) {
        pending_.push_back(Pending{clockSeconds_, impression, std::move(callback)});
        return;
    }
    // Dropping is decided first, so a lost callback is never duplicated. Each copy queued below
    // rolls its own delay, so the two may arrive in different Polls.
    if (Roll(settings_.chaos.dropRate)) {
        ++chaosCounts_.dropped;
        return;
    }
    QueueCopy(callback, impression);
    if (Roll(settings_.chaos.duplicateRate)) {
        ++chaosCounts_.duplicated;
        QueueCopy(callback, impression);
    }
}

void LocalAdMediationSdk::QueueCopy(const std::function<void()>& callback, int impression) {
    double due = clockSeconds_;
    const float maxDelay = settings_.chaos.maxDelaySeconds;
    if (maxDelay > 0.0f && Roll(settings_.chaos.delayRate)) {
        ++chaosCounts_.delayed;
        due += std::uniform_real_distribution<float>(0.0f, maxDelay)(random_);
    }
    pending_.push_back(Pending{due, impression, callback});
}

void LocalAdMediationSdk::TakeDue() {
    // Moves the callbacks that are due, in the order they were queued, and keeps the others in theirs.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        // Entries that wait slide forward over the gaps. Given due, waiting, due, waiting, the
        // second moves to index 0 and the fourth to index 1, and the resize cuts the list to 2. An
        // entry already in place isn't moved onto itself.
        if (pending_[i].dueSeconds <= clockSeconds_)
            delivering_.push_back(std::move(pending_[i]));
        else if (kept++ != i)
            pending_[kept - 1] = std::move(pending_[i]);
    }
    pending_.resize(kept);
}

void LocalAdMediationSdk::ShuffleNeighbours() {
    if (!settings_.chaos.enabled)
        return;
    // The walk goes forward, so a swapped callback can be swapped again: at rate 1, A B C becomes
    // B A C and then B C A.
    for (std::size_t i = 0; i + 1 < delivering_.size(); ++i) {
        if (Roll(settings_.chaos.reorderRate)) {
            std::swap(delivering_[i], delivering_[i + 1]);
            ++chaosCounts_.reordered;
        }
    }
}

void LocalAdMediationSdk::DeliverPending() {
    // Callbacks may queue more (a hidden handler that loads again); those wait for the next Poll.
    TakeDue();
    ShuffleNeighbours();
    // Handlers append to pending_ while delivering_ is walked, so the loop's references stay
    // valid. A handler must not call Poll, which would change and clear this list.
    for (Pending& entry : delivering_) {
        deliveringImpression_ = entry.impression;
        entry.callback();
    }
    deliveringImpression_ = 0;
    delivering_.clear();
}
