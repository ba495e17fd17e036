#pragma once

namespace Oxnar::HyperCasual {

// The vibration interface handed to levels and fighters.
class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual bool HasVibrator() const = 0;
    virtual bool VibrationEnabled() const = 0;
    virtual void SetEnableVibration(bool enabled) = 0;
    virtual void VibrateWeak() = 0;
    virtual void VibrateStrong() = 0;
};

}  // namespace Oxnar::HyperCasual
