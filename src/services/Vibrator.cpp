/*
 * Sends pulses to a vibration plugin obtained through a callable, and remembers when the last one
 * fired so that pulses following too closely are dropped. Both public ways to get an instance lead
 * to the private constructor, which queries the plugin once.
 */
#include "services/Vibrator.h"

#include "platform/Log.h"
#include "platform/sdk/SdkRegistry.h"

namespace Oxnar::HyperCasual {

namespace {

bool AskHasVibrator(IVibrationPlugin& plugin) {
    try {
        return plugin.HasVibrator();
    } catch (const std::exception& e) {
        Log::Exception(e);
        return false;
    }
}

}  // namespace

Vibrator& Vibrator::Instance() {
    static Vibrator instance([]() -> IVibrationPlugin& { return SdkRegistry::Vibration(); }, Clock::UtcNow);
    return instance;
}

Vibrator::Vibrator(IVibrationPlugin& plugin, std::function<Clock::TimePoint()> now)
    : Vibrator([&plugin]() -> IVibrationPlugin& { return plugin; }, std::move(now)) {}

// Enabled is declared before plugin_, so it is initialized first and can still call the parameter
// before that is moved from.
Vibrator::Vibrator(PluginSource plugin, std::function<Clock::TimePoint()> now)
    : Enabled(AskHasVibrator(plugin())), plugin_(std::move(plugin)), now_(std::move(now)) {}

void Vibrator::Vibrate(int milliseconds) {
    try {
        const Clock::TimePoint now = now_();
        // The earliest time point stands for "never fired"; subtracting from it would overflow.
        if (lastFireTime != Clock::TimePoint::min() && Clock::SecondsBetween(lastFireTime, now) < minInterval)
            return;
        // Recorded before the plugin is called, so a pulse that throws also starts the minimum
        // interval.
        lastFireTime = now;
        plugin_().Vibrate(milliseconds);
    } catch (const std::exception& e) {
        Log::Exception(e);
        if (OnError)
            OnError(e);
    }
}

}  // namespace Oxnar::HyperCasual
