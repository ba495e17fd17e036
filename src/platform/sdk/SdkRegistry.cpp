/*
 * Holds one slot per SDK interface and hands out references to what the slots own. A getter fills
 * an empty slot with the local implementation, so a setter has to run before the first getter if
 * that implementation is never to be created. Setters, Reset and TakeVibration all work on the
 * same slots.
 */
#include "platform/sdk/SdkRegistry.h"

#include "platform/sdk/LocalAdMediationSdk.h"
#include "platform/sdk/LocalAttributionSdk.h"
#include "platform/sdk/LocalConversionSdk.h"
#include "platform/sdk/LocalSocialSdk.h"
#include "platform/sdk/LocalStoreReview.h"
#include "platform/sdk/SdlVibrationPlugin.h"

namespace {

struct Instances {
    std::unique_ptr<IAdMediationSdk> adMediation;
    std::unique_ptr<IAttributionSdk> attribution;
    std::unique_ptr<IConversionSdk> conversion;
    std::unique_ptr<ISocialSdk> social;
    std::unique_ptr<IVibrationPlugin> vibration;
    std::unique_ptr<IStoreReview> storeReview;
};

// Built on the first call, so there is no dependence on the order in which other files' statics
// are initialised.
Instances& Get() {
    static Instances instances;
    return instances;
}

// Local is named by the caller and Interface is deduced from the slot; Local must be
// default-constructible.
template <typename Local, typename Interface>
Interface& OrLocal(std::unique_ptr<Interface>& slot) {
    if (!slot)
        slot = std::make_unique<Local>();
    return *slot;
}

}  // namespace

IAdMediationSdk& SdkRegistry::AdMediation() {
    std::unique_ptr<IAdMediationSdk>& slot = Get().adMediation;
    // OrLocal does not fit here because this implementation is constructed from settings.
    if (!slot)
        slot = std::make_unique<LocalAdMediationSdk>(LocalAdMediationSdk::GameSettings());
    return *slot;
}
IAttributionSdk& SdkRegistry::Attribution() {
    return OrLocal<LocalAttributionSdk>(Get().attribution);
}
IConversionSdk& SdkRegistry::Conversion() {
    return OrLocal<LocalConversionSdk>(Get().conversion);
}
ISocialSdk& SdkRegistry::Social() {
    return OrLocal<LocalSocialSdk>(Get().social);
}
IVibrationPlugin& SdkRegistry::Vibration() {
    return OrLocal<SdlVibrationPlugin>(Get().vibration);
}

IStoreReview& SdkRegistry::StoreReview() {
    return OrLocal<LocalStoreReview>(Get().storeReview);
}

// The previous instance is destroyed here, so references from an earlier AdMediation() call end
// with it. Passing null empties the slot, and the next getter creates the local one.
void SdkRegistry::SetAdMediation(std::unique_ptr<IAdMediationSdk> sdk) {
    Get().adMediation = std::move(sdk);
}
void SdkRegistry::SetAttribution(std::unique_ptr<IAttributionSdk> sdk) {
    Get().attribution = std::move(sdk);
}
void SdkRegistry::SetConversion(std::unique_ptr<IConversionSdk> sdk) {
    Get().conversion = std::move(sdk);
}
void SdkRegistry::SetSocial(std::unique_ptr<ISocialSdk> sdk) {
    Get().social = std::move(sdk);
}
void SdkRegistry::SetVibration(std::unique_ptr<IVibrationPlugin> plugin) {
    Get().vibration = std::move(plugin);
}

void SdkRegistry::SetStoreReview(std::unique_ptr<IStoreReview> review) {
    Get().storeReview = std::move(review);
}

void SdkRegistry::Reset() {
    // Move-assigning an empty set destroys the held instances.
    Get() = Instances{};
}

std::unique_ptr<IVibrationPlugin> SdkRegistry::TakeVibration() {
    // Moving out leaves the slot null, so a later Vibration() creates a new plugin.
    return std::move(Get().vibration);
}
