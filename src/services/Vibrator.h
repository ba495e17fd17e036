#pragma once

#include <exception>
#include <functional>

#include "platform/Time.h"
#include "platform/sdk/IVibrationPlugin.h"

namespace Oxnar::HyperCasual {

// Drives the vibration plugin with a weak and a strong pulse, at least minInterval apart: a pulse asked for
// sooner after the last one is dropped. A failing plugin is logged and reported to OnError, never raised.
// The player's own switch is tested by the caller.
class Vibrator {
public:
    static constexpr double minInterval = 0.125;  // seconds

    // The one instance, created on first use on the process-wide vibration plugin.
    static Vibrator& Instance();

    // A vibrator on its own plugin and clock (tests).
    explicit Vibrator(IVibrationPlugin& plugin, std::function<Clock::TimePoint()> now = Clock::UtcNow);

    void VibrateWeak() { Vibrate(AndroidWeakDuration); }
    void VibrateStrong() { Vibrate(AndroidStrongDuration); }

    // The device has a vibrator (asked once, at creation).
    bool Enabled;
    int AndroidWeakDuration = 5;      // milliseconds
    int AndroidStrongDuration = 100;  // milliseconds
    std::function<void(const std::exception&)> OnError;

private:
    // Where the plugin is found at each pulse. The process-wide instance asks the SDK registry every time,
    // so a plugin replaced in the registry (or the registry reset) is never used after it is gone.
    using PluginSource = std::function<IVibrationPlugin&()>;
    Vibrator(PluginSource plugin, std::function<Clock::TimePoint()> now);

    void Vibrate(int milliseconds);

    PluginSource plugin_;
    std::function<Clock::TimePoint()> now_;
    Clock::TimePoint lastFireTime = Clock::TimePoint::min();
};

}  // namespace Oxnar::HyperCasual
