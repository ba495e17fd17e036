/*
 * Brings up the mediation, attribution and conversion SDKs and passes ad revenue from the first to
 * the second. Awake settles which SDKs and keys to use, then starts them; SetSdks therefore has to
 * come before it. Update polls the mediation SDK each time and creates the banner once that SDK is
 * initialised. The subscriptions capture this object, so their undo actions are kept in
 * unsubscribers_ and run when it is destroyed.
 */
#include "services/ScalabilityAdWrapper.h"

#include "platform/FieldReader.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/sdk/SdkRegistry.h"
#include "services/HiddenCommand.h"

namespace Oxnar {

ScalabilityAdWrapper::~ScalabilityAdWrapper() {
    UnsubscribeCallbacks();
}

void ScalabilityAdWrapper::Configure(FieldReader& fields) {
    fields.ReadRef("hiddenCommand", hiddenCommand);
    fields.Read("bannerEnabled", bannerEnabled);
}

// The tap-code handler captures this object, so it is removed together with the subscriptions.
void ScalabilityAdWrapper::OnDestroy() {
    UnsubscribeCallbacks();
    if (hiddenCommand)
        hiddenCommand->onMatch = nullptr;
}

void ScalabilityAdWrapper::SetSdks(IAdMediationSdk* mediation, IAttributionSdk* attribution,
                                   IConversionSdk* conversion) {
    mediation_ = mediation;
    attribution_ = attribution;
    conversion_ = conversion;
}

void ScalabilityAdWrapper::Awake() {
    // Fills just the gaps SetSdks left, so an SDK handed in earlier is kept.
    if (!mediation_)
        mediation_ = &SdkRegistry::AdMediation();
    if (!attribution_)
        attribution_ = &SdkRegistry::Attribution();
    if (!conversion_)
        conversion_ = &SdkRegistry::Conversion();

    if (hiddenCommand) {
        hiddenCommand->onMatch = [this] {
            if (mediationInitComplete)
                mediation_->ShowMediationDebugger();
        };
    }
    // The factory may be empty or return null; the fallback object lets the code below use adKeys
    // without a check.
    adKeys = keysFactory ? keysFactory() : nullptr;
    if (!adKeys)
        adKeys = std::make_unique<AdKeys>();

    StartMediation();
    // Without a banner unit, marking the banner as done keeps Update from creating one.
    if (adKeys->BannerAdUnitId().empty())
        bannerInitComplete = true;
    attribution_->Start(adKeys->AttributionAppToken(), IAttributionSdk::Environment::Production);
    StartConversion();
}

void ScalabilityAdWrapper::StartMediation() {
    const std::string key = adKeys->MediationSdkKey();
    if (key.empty()) {
        // Set although nothing was started, so that code waiting for this flag is not held up by a
        // missing key.
        mediationInitComplete = true;
        Log::Error("ScalabilityAdWrapper: the mediation SDK key is missing; initialisation is skipped");
        return;
    }
    mediationInitComplete = false;
    // Drops subscriptions from an earlier call; otherwise one payment would be forwarded twice.
    UnsubscribeCallbacks();
    IAdMediationSdk::Events& ev = mediation_->events();
    // Pairs each subscription with its undo action. The event is captured by reference, so the SDK
    // has to live until UnsubscribeCallbacks has run.
    auto keep = [this](auto& event, int id) {
        unsubscribers_.push_back([&event, id] { event.Unsubscribe(id); });
    };
    keep(ev.initialized,
         ev.initialized.Subscribe([this](const IAdMediationSdk::Configuration& configuration) {
             OnMediationInitialized(configuration);
         }));
    auto revenue = [this](const std::string& id, const IAdMediationSdk::AdInfo& info) {
        OnRevenuePaid(id, info);
    };
    keep(ev.interstitialRevenuePaid, ev.interstitialRevenuePaid.Subscribe(revenue));
    keep(ev.rewardedRevenuePaid, ev.rewardedRevenuePaid.Subscribe(revenue));
    keep(ev.bannerRevenuePaid, ev.bannerRevenuePaid.Subscribe(revenue));
    // The handlers are in place before initialisation starts, so a report raised during the call
    // is not lost.
    mediation_->SetSdkKey(key);
    mediation_->InitializeSdk();
}

void ScalabilityAdWrapper::StartConversion() {
    const std::string key = adKeys->ConversionApiKey();
    if (key.empty()) {
        Log::Error("ScalabilityAdWrapper: the conversion API key is missing; initialisation is skipped");
        return;
    }
    conversion_->RegisterAppForAdNetworkAttribution(key);
    conversion_->Connect(key);
}

// Emptying the list makes a second call harmless, as when the destructor follows OnDestroy.
void ScalabilityAdWrapper::UnsubscribeCallbacks() {
    for (auto& unsubscribe : unsubscribers_)
        unsubscribe();
    unsubscribers_.clear();
}

void ScalabilityAdWrapper::Update() {
    if (!mediation_)
        return;  // not awake yet
    // Polling comes before the banner check, so an SDK that becomes ready in this poll can get its
    // banner in the same frame. It also goes on when banners are disabled.
    mediation_->Poll(Time::unscaledDeltaTime());
    if (!bannerEnabled || bannerInitComplete || !mediation_->IsInitialized())
        return;
    // Set before the calls so that later frames do not create a second banner.
    bannerInitComplete = true;
    const std::string id = adKeys->BannerAdUnitId();
    mediation_->CreateBanner(id, IAdMediationSdk::BannerPosition::BottomCenter);
    mediation_->SetBannerBackgroundColor(id, Color{1.0f, 1.0f, 1.0f, 0.8f});
    mediation_->ShowBanner(id);
}

void ScalabilityAdWrapper::OnRevenuePaid(const std::string& adUnitId, const IAdMediationSdk::AdInfo& info) {
    (void)adUnitId;
    // Network, unit and placement come from the report itself; the currency is fixed to
    // kRevenueCurrency.
    IAttributionSdk::AdRevenue record(kRevenueSource);
    record.SetRevenue(info.revenue, kRevenueCurrency);
    record.adRevenueNetwork = info.networkName;
    record.adRevenueUnit = info.adUnitIdentifier;
    record.adRevenuePlacement = info.placement;
    attribution_->TrackAdRevenue(record);
}

void ScalabilityAdWrapper::OnMediationInitialized(const IAdMediationSdk::Configuration& configuration) {
    (void)configuration;
    mediationInitComplete = true;
}

}  // namespace Oxnar
