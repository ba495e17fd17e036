#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/sdk/IAdMediationSdk.h"
#include "platform/sdk/IAttributionSdk.h"
#include "platform/sdk/IConversionSdk.h"
#include "services/AdKeys.h"

namespace Oxnar {

class HiddenCommand;

// Starts the advertising and attribution SDKs when created: the ad-mediation SDK with its key, the first
// attribution SDK with its app token, the second with its API key. Forwards every ad revenue report to the
// first attribution SDK and puts up the banner once the mediation SDK is ready. Runs on its own; the ad
// service only waits for the mediation SDK to report that it is initialised.
//
// The engine calls Awake once when the component is created (OnCreated) and Update once per rendered frame;
// Update also lets the mediation SDK deliver its callbacks.
class ScalabilityAdWrapper : public Component {
public:
    static constexpr const char* kRevenueSource = "applovin_max_sdk";
    static constexpr const char* kRevenueCurrency = "USD";

    ScalabilityAdWrapper() = default;
    ~ScalabilityAdWrapper() override;
    ScalabilityAdWrapper(const ScalabilityAdWrapper&) = delete;
    ScalabilityAdWrapper& operator=(const ScalabilityAdWrapper&) = delete;

    void Configure(FieldReader& fields) override;
    void OnCreated() override { Awake(); }
    void OnDestroy() override;

    // Before Awake: the SDKs to use (none: the process-wide ones of SdkRegistry).
    void SetSdks(IAdMediationSdk* mediation, IAttributionSdk* attribution, IConversionSdk* conversion);

    void Awake();
    void Update();

    void OnRevenuePaid(const std::string& adUnitId, const IAdMediationSdk::AdInfo& info);
    void OnMediationInitialized(const IAdMediationSdk::Configuration& configuration);

    // Scene values.
    HiddenCommand* hiddenCommand = nullptr;
    bool bannerEnabled = true;

    bool bannerInitComplete = false;
    bool mediationInitComplete = false;
    std::unique_ptr<AdKeys> adKeys;

    // The key provider Awake creates (tests replace it).
    std::function<std::unique_ptr<AdKeys>()> keysFactory = [] { return AdKeys::Instantiate(); };

private:
    void StartMediation();
    void StartConversion();
    void UnsubscribeCallbacks();

    IAdMediationSdk* mediation_ = nullptr;
    IAttributionSdk* attribution_ = nullptr;
    IConversionSdk* conversion_ = nullptr;
    std::vector<std::function<void()>> unsubscribers_;
};

}  // namespace Oxnar
