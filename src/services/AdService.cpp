/*
 * Loads, shows and settles advertisements with one float per kind as the load state: a far
 * negative sentinel is idle, a positive value is a countdown to the next request, zero is a
 * request in flight and a far positive sentinel is ready. ManualUpdate moves these timers on and
 * polls the SDK, while the SDK's callbacks put them back to a countdown or to idle. A show is a
 * coroutine that waits on playing_ until a callback or the emergency button clears it. CoStart has
 * to finish its wait for the SDK first, because the keys that the load and show paths test are
 * created only then.
 */
#include "services/AdService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/FieldReader.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/sdk/SdkRegistry.h"
#include "platform/ui/Button.h"

namespace Oxnar::HyperCasual {

namespace {

const char* BoolText(bool b) {
    return b ? "True" : "False";
}

std::string ToUpper(std::string s) {
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // before the call.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A click on the emergency button's Button reaches the service while the service lives.
void ListenToEmergencyButton(GameObject* buttonObject, AdService& service) {
    if (!buttonObject)
        return;
    Button* button = buttonObject->GetComponent<Button>();
    if (!button) {
        Log::Error("AdService: the emergency next button " + buttonObject->name + " has no Button");
        return;
    }
    // The button keeps the lambda and may outlive the service, so it captures a Ref that is tested
    // at each click instead of a bare pointer.
    Ref<AdService> self(&service);
    button->AddListener([self] {
        if (AdService* s = self.Get())
            s->OnClickEmergencyNextButton();
    });
}

// Caps the exponent of the retry delay, so the seventh and later failures wait as long as the
// sixth.
constexpr int kMaxBackoffExponent = 6;
constexpr double kSecondsPerDay = 24.0 * 60.0 * 60.0;

}  // namespace

AdService::AdService() = default;

AdService::~AdService() {
    // The subscribed lambdas capture this, so they must be gone before the object is. After
    // OnDestroy the list is already empty and this does nothing.
    UnsubscribeCallbacks();
}

void AdService::Configure(FieldReader& fields) {
    fields.Read("emergencyNextButtonWaitTime", emergencyNextButtonWaitTime);
    fields.Read("checkLoadStateInterval", checkLoadStateInterval);
    fields.Read("lateRewardWaitTime", lateRewardWaitTime);
    fields.Read("loadTimeout", loadTimeout);
    fields.ReadObject("emergencyNextButton", emergencyNextButton);
}

void AdService::OnDestroy() {
    UnsubscribeCallbacks();
}

void AdService::SetSdks(IAdMediationSdk* mediation, IConversionSdk* conversion, ISocialSdk* social) {
    mediation_ = mediation;
    conversion_ = conversion;
    social_ = social;
}

Routine AdService::CoStart(SystemService* systemService, IAdAnalytics* analytics) {
    // Only the SDKs that SetSdks left null are taken from the registry, so a caller can replace
    // just one of them.
    if (!mediation_)
        mediation_ = &SdkRegistry::AdMediation();
    if (!conversion_)
        conversion_ = &SdkRegistry::Conversion();
    if (!social_)
        social_ = &SdkRegistry::Social();

    // Rewarded loading starts only when LoadRewarded is called. Left at its initial 0 the timer
    // would read as a load in flight and hold back the interstitial countdown.
    rewardedLoadTimer = kIdle;
    systemService_ = systemService;
    analytics_ = analytics;
    loadStateCheckTimer = checkLoadStateInterval;
    ListenToEmergencyButton(emergencyNextButton, *this);
    SetEmergencyButtonVisible(false);

    // While this waits, adKeys_ is still null, so ManualUpdate returns at once and CoShow finds
    // nothing to show.
    while (!mediation_->IsInitialized())
        co_await Routine::NextFrame();

    EnableAdvertiserTracking();
    // An empty factory, or one that returns null, falls back to a plain AdKeys. From here on
    // adKeys_ is set, which SubscribeCallbacks relies on without testing it.
    adKeys_ = keysFactory ? keysFactory() : nullptr;
    if (!adKeys_)
        adKeys_ = std::make_unique<AdKeys>();
    SubscribeCallbacks();
    // Interstitials load without being asked for; the countdown runs out on the next ManualUpdate
    // that reaches it.
    if (!adKeys_->InterstitialAdUnitId().empty())
        interstitialLoadTimer = kLoadSoon;
    LearnCountry();
    LearnConsent();
}

void AdService::EnableAdvertiserTracking() {
    Log::Info("EnableAdvertiserTracking: SetAdvertiserTrackingEnabled(false)");
    // A std::exception from the social SDK is logged and dropped here; if it escaped, CoStart
    // would end before the keys and callbacks are set up.
    try {
        social_->SetAdvertiserTrackingEnabled(false);
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

void AdService::SubscribeCallbacks() {
    // Drops earlier subscriptions first, so a second call does not deliver each callback twice.
    UnsubscribeCallbacks();
    IAdMediationSdk::Events& ev = mediation_->events();
    // Stores the undo step beside each subscription. The closure holds the event by reference, so
    // the SDK's events must stay valid until UnsubscribeCallbacks has run.
    auto keep = [this](auto& event, int id) {
        unsubscribers_.push_back([&event, id] { event.Unsubscribe(id); });
    };
    using AdInfo = IAdMediationSdk::AdInfo;
    using ErrorInfo = IAdMediationSdk::ErrorInfo;
    if (!adKeys_->BannerAdUnitId().empty()) {
        keep(ev.bannerRevenuePaid,
             ev.bannerRevenuePaid.Subscribe([this](const std::string&, const AdInfo& info) {
                 SendRevenueEvent("banner", info.revenue);
             }));
    }
    // Only failed loads are subscribed to. A successful load is noticed by PollReadiness, which
    // asks the SDK at intervals.
    if (!adKeys_->InterstitialAdUnitId().empty()) {
        keep(ev.interstitialDisplayFailed, ev.interstitialDisplayFailed.Subscribe(
                                               [this](const std::string&, const ErrorInfo&, const AdInfo&) {
                                                   OnInterstitialDisplayFailed();
                                               }));
        keep(ev.interstitialHidden,
             ev.interstitialHidden.Subscribe(
                 [this](const std::string&, const AdInfo&) { OnInterstitialHidden(); }));
        keep(ev.interstitialRevenuePaid,
             ev.interstitialRevenuePaid.Subscribe([this](const std::string&, const AdInfo& info) {
                 SendRevenueEvent("interstitial", info.revenue);
             }));
        keep(ev.interstitialLoadFailed,
             ev.interstitialLoadFailed.Subscribe(
                 [this](const std::string&, const ErrorInfo&) { OnLoadFailed(Kind::Interstitial); }));
    }
    if (!adKeys_->RewardedAdUnitId().empty()) {
        keep(ev.rewardedDisplayFailed,
             ev.rewardedDisplayFailed.Subscribe(
                 [this](const std::string&, const ErrorInfo&, const AdInfo&) { OnRewardedDisplayFailed(); }));
        keep(ev.rewardedHidden,
             ev.rewardedHidden.Subscribe([this](const std::string&, const AdInfo&) { OnRewardedHidden(); }));
        keep(ev.rewardedRevenuePaid,
             ev.rewardedRevenuePaid.Subscribe([this](const std::string&, const AdInfo& info) {
                 SendRevenueEvent("rewarded", info.revenue);
             }));
        keep(ev.rewardedReceivedReward,
             ev.rewardedReceivedReward.Subscribe([this](const std::string&, const IAdMediationSdk::Reward&,
                                                        const AdInfo&) { OnRewardReceived(); }));
        keep(ev.rewardedLoadFailed,
             ev.rewardedLoadFailed.Subscribe(
                 [this](const std::string&, const ErrorInfo&) { OnLoadFailed(Kind::Rewarded); }));
    }
}

void AdService::UnsubscribeCallbacks() {
    for (auto& unsubscribe : unsubscribers_)
        unsubscribe();
    unsubscribers_.clear();
}

void AdService::LearnCountry() {
    // Upper-casing makes the search ignore case, and it looks for a substring, so "cn" and "zh-cn"
    // both match. "CHN" and "CHINA" do not contain "CN", which is why each has its own test.
    const std::string code = ToUpper(mediation_->GetConfiguration().countryCode);
    isInChina_ = code.find("CN") != std::string::npos || code.find("CHN") != std::string::npos ||
                 code.find("CHINA") != std::string::npos;
    Log::Info("CountryCode: " + code + " isInChina=" + BoolText(isInChina_));
}

void AdService::LearnConsent() {
    // Consent already given settles the matter whatever the dialog state says. Otherwise only the
    // state Applies asks for the dialog.
    if (mediation_->HasUserConsent()) {
        needGdprDialog_ = false;
        return;
    }
    const IAdMediationSdk::ConsentDialogState state = mediation_->GetConfiguration().consentDialogState;
    needGdprDialog_ = state == IAdMediationSdk::ConsentDialogState::Applies;
    Log::Info(std::string("ConsentDialogState: ") + IAdMediationSdk::ConsentDialogStateName(state));
}

std::string AdService::AdUnitId(Kind kind) const {
    // Before the keys exist this gives an empty id, which callers treat the same way as a kind
    // without an ad unit.
    if (!adKeys_)
        return {};
    return kind == Kind::Interstitial ? adKeys_->InterstitialAdUnitId() : adKeys_->RewardedAdUnitId();
}

void AdService::ManualUpdate() {
    if (!adKeys_)
        return;
    // Unscaled time keeps retries and timeouts running when the game's time scale is changed or
    // zero.
    const float dt = Time::unscaledDeltaTime();
    // IsQueued covers both a countdown and a load in flight. In flight the timer is 0, so the
    // inner test fails, nothing is counted down and the interstitial still waits.
    if (IsQueued(rewardedLoadTimer)) {
        // A pending rewarded load holds the interstitial countdown for this frame.
        if (rewardedLoadTimer > 0.0f) {
            // With kLoadSoon at 0.001 and a frame of 0.016 s the timer falls to -0.015, so the
            // request goes out in this same frame.
            rewardedLoadTimer -= dt;
            if (rewardedLoadTimer <= 0.0f)
                LoadInternal(Kind::Rewarded);
        }
    } else if (interstitialLoadTimer > 0.0f && interstitialLoadTimer < kThreshold) {
        // Reached only while the rewarded kind is idle or ready. The upper bound keeps the ready
        // sentinel from being taken for a countdown.
        interstitialLoadTimer -= dt;
        if (interstitialLoadTimer <= 0.0f)
            LoadInternal(Kind::Interstitial);
    }

    loadStateCheckTimer -= dt;
    if (loadStateCheckTimer <= 0.0f) {
        if (IsRewardedLoading())
            PollReadiness(Kind::Rewarded);
        if (IsInterstitialLoading())
            PollReadiness(Kind::Interstitial);
        // Set to the full interval instead of adding to the remainder, so one very long frame
        // leads to one poll and not to several in a row.
        loadStateCheckTimer = checkLoadStateInterval;
    }
    // Runs after the poll on purpose: a load found ready in this frame has already left the
    // loading state and cannot be timed out.
    CheckLoadTimeout(Kind::Rewarded, dt);
    CheckLoadTimeout(Kind::Interstitial, dt);

    // The request stays pending until there are keys with a banner id, so a HideBanner call made
    // before CoStart has finished is still carried out.
    if (bannerDisableRequested && !adKeys_->BannerAdUnitId().empty()) {
        mediation_->HideBanner(adKeys_->BannerAdUnitId());
        bannerDisableRequested = false;
    }
}

void AdService::LoadInternal(Kind kind) {
    const bool interstitial = kind == Kind::Interstitial;
    // Being offline is not held against the ad unit: the count is cleared first, OnLoadFailed
    // raises it to 1, and the next try comes after 2 s however long the outage lasts.
    if (!Application::internetReachable()) {
        (interstitial ? interstitialLoadFailCount : rewardedLoadFailCount) = 0;
        OnLoadFailed(kind);
        return;
    }
    const std::string id = AdUnitId(kind);
    if (id.empty()) {
        // Without an ad unit nothing can load; a kind left loading would hold the other kind's countdown.
        (interstitial ? interstitialLoadTimer : rewardedLoadTimer) = kIdle;
        return;
    }
    if (interstitial) {
        mediation_->LoadInterstitial(id);
        // Zero marks the request as in flight, which hands it to PollReadiness and
        // CheckLoadTimeout. The unanswered time starts again for each request.
        interstitialLoadTimer = 0.0f;
        interstitialLoadingSeconds_ = 0.0f;
        Log::Info("LoadInterstitial");
    } else {
        mediation_->LoadRewardedAd(id);
        rewardedLoadTimer = 0.0f;
        rewardedLoadingSeconds_ = 0.0f;
        Log::Info("LoadRewarded");
    }
}

void AdService::CheckLoadTimeout(Kind kind, float dt) {
    const bool interstitial = kind == Kind::Interstitial;
    if (loadTimeout <= 0.0f || !IsLoading(interstitial ? interstitialLoadTimer : rewardedLoadTimer))
        return;
    // An SDK that loses its load-failed callback would otherwise leave the kind loading for good, and a
    // rewarded load in flight holds the interstitial countdown.
    float& unanswered = interstitial ? interstitialLoadingSeconds_ : rewardedLoadingSeconds_;
    // Adds up only while the load is in flight. OnLoadFailed makes the timer positive, so one
    // request times out at most once.
    unanswered += dt;
    if (unanswered < loadTimeout)
        return;
    Log::Infof("{} Load Timeout: {}s", interstitial ? "Interstitial" : "Rewarded", loadTimeout);
    OnLoadFailed(kind);
}

void AdService::OnLoadFailed(Kind kind) {
    const bool interstitial = kind == Kind::Interstitial;
    int& failCount = interstitial ? interstitialLoadFailCount : rewardedLoadFailCount;
    float& timer = interstitial ? interstitialLoadTimer : rewardedLoadTimer;
    failCount += 1;
    // ldexp(1, n) is 2 to the power n: the first failure waits 2 s, the third 8 s, the sixth 64 s.
    // PollReadiness clears the count once an advertisement is ready.
    timer = std::ldexp(1.0f, std::min(failCount, kMaxBackoffExponent));
    Log::Infof("{} Load Failed: {} t={}", interstitial ? "Interstitial" : "Rewarded", failCount, timer);
}

void AdService::PollReadiness(Kind kind) {
    const std::string id = AdUnitId(kind);
    if (id.empty())
        return;
    const bool interstitial = kind == Kind::Interstitial;
    const bool ready = interstitial ? mediation_->IsInterstitialReady(id) : mediation_->IsRewardedAdReady(id);
    // Not ready is no failure; the load stays in flight until a callback or the timeout settles
    // it.
    if (!ready)
        return;
    (interstitial ? interstitialLoadFailCount : rewardedLoadFailCount) = 0;
    (interstitial ? interstitialLoadTimer : rewardedLoadTimer) = kReady;
}

void AdService::LoadRewarded() {
    Log::Infof("LoadRewarded: {} {} T={}", BoolText(IsRewardedLoading()), BoolText(RewardedReady()),
               rewardedLoadTimer);
    // A load in flight or a ready advertisement is left alone. A retry countdown is cut short but
    // its fail count stays: after five failures the 32 s wait is skipped, and a sixth failure then
    // waits 64 s.
    const bool idle = rewardedLoadTimer <= -kThreshold;
    const bool queued = rewardedLoadTimer > 0.0f && rewardedLoadTimer < kThreshold;
    if (idle || queued)
        rewardedLoadTimer = kLoadSoon;
}

Routine AdService::CoShow(bool rewarded) {
    // A request during a running show ends at once and leaves that show's results untouched.
    // showRunning_ is tested too because playing_ is already false during the wait for a late
    // reward.
    if (playing_ || showRunning_)
        co_return;
    // An interstitial show does not clear the reward result of the last rewarded show.
    if (rewarded)
        lastRewardedReceived_ = false;
    playing_ = false;
    // Cleared before the readiness test, so a request with nothing ready reports that no
    // advertisement was shown.
    lastAdShown_ = false;
    const Kind kind = rewarded ? Kind::Rewarded : Kind::Interstitial;
    const std::string id = AdUnitId(kind);
    const bool ready = rewarded ? RewardedReady() : InterstitialReady();
    if (adKeys_ && !id.empty() && ready) {
        // Cleared however the routine ends, also when its owner stops it.
        struct RunningShow {
            bool& running;
            ~RunningShow() { running = false; }
        } runningShow{showRunning_};
        // The show's state is complete before the SDK is called. A callback raised from inside the
        // show call would otherwise be ignored by TakeShowEnd or WaitingFor.
        showRunning_ = true;
        showingKind_ = kind;
        waitEnd_ = WaitEnd::None;
        (rewarded ? rewardedEndOutstanding_ : interstitialEndOutstanding_) = true;
        playing_ = true;
        if (rewarded)
            mediation_->ShowRewardedAd(id);
        else
            mediation_->ShowInterstitial(id);
        co_await CoWaitAd();
        // Only a normally closed show waits for its reward; a failed display or an emergency click
        // returns straight away.
        if (rewarded && waitEnd_ == WaitEnd::Closed && !lastRewardedReceived_)
            co_await CoWaitLateReward();
    }
    SetEmergencyButtonVisible(false);
}

Routine AdService::CoWaitAd() {
    float elapsed = 0.0f;
    while (playing_) {
        elapsed += Time::unscaledDeltaTime();
        // With the default of 5 s and frames of 0.02 s the button appears after about 250 frames.
        // It does not end the wait by itself; that takes a click or a callback.
        if (elapsed >= emergencyNextButtonWaitTime)
            SetEmergencyButtonVisible(true);
        co_await Routine::NextFrame();
    }
}

Routine AdService::CoWaitLateReward() {
    // SDKs may deliver the reward after the hidden callback; the emergency button still ends this at once.
    float waited = 0.0f;
    // playing_ is already false here, so an emergency click is seen through waitEnd_ leaving
    // Closed. A wait time of 0 skips the loop.
    while (!lastRewardedReceived_ && waitEnd_ == WaitEnd::Closed && waited < lateRewardWaitTime) {
        co_await Routine::NextFrame();
        waited += Time::unscaledDeltaTime();
    }
    if (lastRewardedReceived_)
        Log::Info("Rewarded: reward received after the advertisement closed");
}

// Uses up the one end that each show is owed: the first hidden or display-failed callback gets
// true and a repeat gets false. An emergency click leaves the flag set, so the SDK's later
// callback still gets through to arrange the next load.
bool AdService::TakeShowEnd(Kind kind, const char* callbackName) {
    bool& outstanding = kind == Kind::Interstitial ? interstitialEndOutstanding_ : rewardedEndOutstanding_;
    if (!outstanding) {
        Log::Info(std::string(callbackName) + " ignored: no show is waiting for it");
        return false;
    }
    outstanding = false;
    return true;
}

void AdService::EndWait(WaitEnd end) {
    // The first end wins. A callback that comes after an emergency click finds playing_ false and
    // cannot overwrite the Emergency result.
    if (!playing_)
        return;
    playing_ = false;
    waitEnd_ = end;
}

void AdService::SetEmergencyButtonVisible(bool visible) {
    emergencyButtonVisible_ = visible;
    if (emergencyNextButton)
        emergencyNextButton->SetActive(visible);
}

void AdService::OnClickEmergencyNextButton() {
    // Cleared directly and not through EndWait, which would do nothing during the late-reward
    // wait, when playing_ is already false.
    playing_ = false;
    lastAdShown_ = true;
    if (showRunning_)
        waitEnd_ = WaitEnd::Emergency;
    SetEmergencyButtonVisible(false);
}

void AdService::OnInterstitialHidden() {
    if (!TakeShowEnd(Kind::Interstitial, "InterstitialHidden"))
        return;
    // False when the emergency button has already ended that show. A show of the other kind may be
    // running by then and must not be ended by this callback.
    if (WaitingFor(Kind::Interstitial)) {
        EndWait(WaitEnd::Closed);
        lastAdShown_ = true;
    }
    // The advertisement has been used, so the next load is queued even when no routine was waiting
    // any more.
    interstitialLoadTimer = kLoadSoon;
}

void AdService::OnInterstitialDisplayFailed() {
    if (!TakeShowEnd(Kind::Interstitial, "InterstitialDisplayFailed"))
        return;
    if (analytics_)
        analytics_->AddErrorEvent("AddService.InterstitialDisplayFailed");
    // lastAdShown_ keeps the false that CoShow gave it, so the caller learns that nothing was
    // displayed.
    if (WaitingFor(Kind::Interstitial))
        EndWait(WaitEnd::Failed);
    interstitialLoadTimer = kLoadSoon;
}

void AdService::OnRewardedHidden() {
    if (!TakeShowEnd(Kind::Rewarded, "RewardedHidden"))
        return;
    const bool received = lastRewardedReceived_;
    if (WaitingFor(Kind::Rewarded)) {
        EndWait(WaitEnd::Closed);
        lastAdShown_ = true;
    }
    // The timer still holds the ready sentinel, on which LoadRewarded does nothing; idle lets it
    // queue a load. When the reward was received the timer stays idle until someone calls
    // LoadRewarded.
    rewardedLoadTimer = kIdle;
    if (!received)
        LoadRewarded();
}

void AdService::OnRewardedDisplayFailed() {
    if (!TakeShowEnd(Kind::Rewarded, "RewardedDisplayFailed"))
        return;
    if (analytics_)
        analytics_->AddErrorEvent("AddService.RewardedDisplayFailed");
    if (WaitingFor(Kind::Rewarded))
        EndWait(WaitEnd::Failed);
    // Same order as after a hidden show: idle first, or LoadRewarded would take the failed
    // advertisement for a ready one.
    rewardedLoadTimer = kIdle;
    if (!lastRewardedReceived_)
        LoadRewarded();
}

void AdService::OnRewardReceived() {
    // Granted to the rewarded show in progress only; a reward with none waiting belongs to a show that has
    // already been settled.
    if (!WaitingFor(Kind::Rewarded)) {
        Log::Info("RewardReceived ignored: no rewarded show is waiting for it");
        return;
    }
    // Also reached during the late-reward wait, since showRunning_ stays true until CoShow ends;
    // this flag is what ends that wait early.
    lastRewardedReceived_ = true;
}

void AdService::SendRevenueEvent(const char* placement, double revenue) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // revenue.
    if (!(revenue > 0.0) || !analytics_)
        return;
    analytics_->AddEvent("ox_revenue", {{"placement", std::string(placement)}, {"revenue", revenue}});
}

void AdService::ShowMediationDebugger() {
    // Works before CoStart by borrowing the registry's SDK, without storing it in mediation_.
    IAdMediationSdk& sdk = mediation_ ? *mediation_ : SdkRegistry::AdMediation();
    sdk.ShowMediationDebugger();
}

int AdService::CalcConversionValue(int interstitialCount, int rewardedCount) {
    // A rewarded view weighs 1.4 interstitials: 3 rewarded and 2 interstitial give 6.2, rounded to
    // 6, while 50 rewarded alone give 70 and are cut to 63.
    const float raw = static_cast<float>(rewardedCount) * 1.4f + static_cast<float>(interstitialCount);
    // nearbyint rounds halves to even in the default rounding mode.
    const int rounded = static_cast<int>(std::nearbyint(raw));
    return std::min(kMaxConversionValue, rounded);
}

bool AdService::ParseUniversalTime(const std::string& text, Clock::TimePoint& out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 0;
    int consumed = 0;
    // %n does not count towards the result, so a full match is 7. It stores how many characters
    // were read, and the text after them is checked next: 19 characters and then "Z" leave "Z".
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour,
                    &minute, &second, &consumed) != 7)
        return false;
    const std::string rest = text.substr(static_cast<std::size_t>(consumed));
    if ((separator != ' ' && separator != 'T') || !(rest.empty() || rest == "Z"))
        return false;
    // A coarse range check that allows day 31 in every month; the test after timegm catches the
    // short months. Second 60 admits a leap second, which timegm carries into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0)
        return false;
    std::tm t{};
    // tm counts years from 1900 and months from 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as universal time and normalises them in place: 31 April becomes 1
    // May, so tm_mday turns into 1 and no longer equals day.
    const std::time_t seconds = timegm(&t);
    if (seconds == static_cast<std::time_t>(-1) || t.tm_mday != day)
        return false;  // 31 April and the like
    out = Clock::TimePoint(std::chrono::seconds(seconds));
    return true;
}

void AdService::TryUpdateConversionValue(int interstitialCount, int rewardedCount,
                                         const std::string& firstOpenTimeStr) {
    if (!adKeys_ || adKeys_->ConversionApiKey().empty())
        return;
    Clock::TimePoint firstOpen;
    if (!ParseUniversalTime(firstOpenTimeStr, firstOpen))
        return;
    const double sinceFirstOpen = Clock::SecondsBetween(firstOpen, utcNow());
    // The window is 86400 s, and exactly 24 hours is already outside it.
    if (sinceFirstOpen >= kSecondsPerDay)
        return;
    const int value = CalcConversionValue(interstitialCount, rewardedCount);
    if (!conversion_)
        conversion_ = &SdkRegistry::Conversion();
    conversion_->UpdateConversionValue(adKeys_->ConversionApiKey(), value);
    Log::Info("Update ConversionValue: " + std::to_string(value));
}

}  // namespace Oxnar::HyperCasual
