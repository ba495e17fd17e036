#pragma once

#include <memory>

#include "platform/sdk/IAdMediationSdk.h"
#include "platform/sdk/IAttributionSdk.h"
#include "platform/sdk/IConversionSdk.h"
#include "platform/sdk/ISocialSdk.h"
#include "platform/sdk/IStoreReview.h"
#include "platform/sdk/IVibrationPlugin.h"

// The process-wide SDK instances. Each is the local stand-in until a platform build (or a test) sets its own;
// the stand-ins are created on first use. The ad-mediation stand-in closes its advertisements itself, fails
// every load when STROKEBLADE_AD_FAIL=1 and drops, delays, duplicates and reorders its callbacks when
// STROKEBLADE_AD_CHAOS=1 (LocalAdMediationSdk::GameSettings).
class SdkRegistry {
public:
    static IAdMediationSdk& AdMediation();
    static IAttributionSdk& Attribution();
    static IConversionSdk& Conversion();
    static ISocialSdk& Social();
    static IVibrationPlugin& Vibration();
    static IStoreReview& StoreReview();

    static void SetAdMediation(std::unique_ptr<IAdMediationSdk> sdk);
    static void SetAttribution(std::unique_ptr<IAttributionSdk> sdk);
    static void SetConversion(std::unique_ptr<IConversionSdk> sdk);
    static void SetSocial(std::unique_ptr<ISocialSdk> sdk);
    static void SetVibration(std::unique_ptr<IVibrationPlugin> plugin);
    static void SetStoreReview(std::unique_ptr<IStoreReview> review);
    // Drops every instance (the next use creates the stand-ins again).
    static void Reset();
    // Hands over the vibration plugin in use (none when nothing has asked for one yet), leaving none.
    static std::unique_ptr<IVibrationPlugin> TakeVibration();
};
