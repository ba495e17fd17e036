#pragma once

// The vibration plugin: vibrate for a number of milliseconds; whether the device has a vibrator.
class IVibrationPlugin {
public:
    virtual ~IVibrationPlugin() = default;
    virtual bool HasVibrator() = 0;
    virtual void Vibrate(int milliseconds) = 0;
};
